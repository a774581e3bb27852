// The root folder kq2sim flies from without --root.
#include "root_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

TEST(RootFolder, FoundFromWhereTheProgramSits) {
  struct Case {
    const char *layout;
    const char *folders[2];  // made below the scratch folder
    const char *exe_dir;
    const char *expected;
  };
  // Each case builds its folders and names the one to be found. A Config folder marks a root; a
  // Modules folder alone does not, so the last case falls back to exe_dir.
  const Case cases[] = {
      {"installed: the program in the root folder", {"sim/Config", "root/Config"}, "sim", "sim"},
      {"build tree: <build>/app beside <build>/root", {"build/app", "build/root/Config"}, "build/app", "build/root"},
      {"neither: the program's own folder", {"elsewhere/app", "elsewhere/Modules"}, "elsewhere/app", "elsewhere/app"},
  };
  for (const Case &c : cases) {
    std::string templ = (fs::temp_directory_path() / "kq2_root_XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so it needs the string's own buffer,
    // and scratch may be set only afterwards.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    const fs::path scratch = templ;
    for (const char *folder : c.folders) fs::create_directories(scratch / folder);
    EXPECT_EQ(runner::FindRootFolder(scratch / c.exe_dir), scratch / c.expected) << c.layout;
    // With an error code the removal does not throw, so a failed clean-up does not fail the test.
    std::error_code ec;
    fs::remove_all(scratch, ec);
  }
}

TEST(RootFolder, TheRunningProgramFindsTheBuiltRootFolder) {
  // The test program sits in <build>/tests, as kq2sim in <build>/app.
  EXPECT_EQ(fs::canonical(runner::DefaultRootFolder()), fs::canonical(KQ2_ROOT_DIR));
}

}  // namespace
