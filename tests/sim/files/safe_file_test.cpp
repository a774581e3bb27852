// The one writer of every file: the target is replaced whole or not at all, nothing is written through a link,
// and a module's file written through oapiOpenFile goes the same way.
#include "sim/files/safe_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/files/error.h"
#include "tests/sim/core_test_support.h"

namespace {

namespace fs = std::filesystem;
using coretest::TempRoot;

std::string ReadText(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t Entries(const fs::path &dir) {
  size_t n = 0;
  for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) ++n;
  return n;
}

TEST(SafeFile, TheTargetIsReplacedOnlyAtCommitAndKeepsItsMode) {
  TempRoot root;
  const fs::path dir = root.path() / "Scenarios", target = dir / "out.txt";
  root.Write("Scenarios/out.txt", "old\n");
  ::chmod(target.c_str(), 0640);
  const size_t before = Entries(dir);
  {
    sim::SafeFile f(target);
    f.Write(std::string(200 * 1024, 'x'));  // past the buffer: written while the target is still the old file
    f.Write("\n");
    EXPECT_EQ(ReadText(target), "old\n");
    EXPECT_EQ(Entries(dir), before + 1);
    f.Commit();
  }
  EXPECT_EQ(ReadText(target), std::string(200 * 1024, 'x') + "\n");
  EXPECT_EQ(Entries(dir), before);
  struct stat st;
  ::stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // One given up leaves the old file and nothing beside it.
  {
    sim::SafeFile f(target);
    f.Write("new\n");
  }
  EXPECT_EQ(ReadText(target), std::string(200 * 1024, 'x') + "\n");
  EXPECT_EQ(Entries(dir), before);
}

TEST(SafeFile, ALinkPutAtTheTargetWhileWritingIsRefusedAndItsFileKept) {
  TempRoot root;
  const fs::path dir = root.path() / "Scenarios", target = dir / "out.txt", victim = dir / "victim.txt";
  root.Write("Scenarios/victim.txt", "victim\n");
  sim::SafeFile f(target);
  f.Write("new\n");
  fs::create_symlink(victim, target);
  try {
    f.Commit();
    ADD_FAILURE() << "committed";
  } catch (const sim::Error &e) {
    EXPECT_EQ(std::string(e.what()), "cannot write " + target.string() + ": it is a symbolic link, not a regular file");
  }
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_EQ(ReadText(victim), "victim\n");
  EXPECT_EQ(Entries(dir), 2u);
}

TEST(SafeFile, SameFileSeesThroughLinksDotsAndFilesNotYetThere) {
  TempRoot root;
  const fs::path dir = root.path() / "Scenarios";
  root.Write("Scenarios/a.scn", "a\n");
  fs::create_symlink(dir / "a.scn", dir / "link.scn");
  fs::create_hard_link(dir / "a.scn", dir / "hard.scn");
  EXPECT_TRUE(sim::SameFile(dir / "a.scn", dir / "link.scn"));
  EXPECT_TRUE(sim::SameFile(dir / "a.scn", dir / "hard.scn"));
  EXPECT_TRUE(sim::SameFile(dir / "new.scn", dir / ".." / "Scenarios" / "." / "new.scn"));
  EXPECT_FALSE(sim::SameFile(dir / "a.scn", dir / "new.scn"));
}

// A module's file is written when it is closed, through the same writer: a link where it goes is refused.
TEST(SafeFile, AModulesFileIsWrittenWholeAtItsClose) {
  TempRoot root;
  sim::World world(root.Config());
  root.Write("Config/victim.cfg", "victim\n");
  fs::create_symlink(root.path() / "Config/victim.cfg", root.path() / "Config/linked.cfg");
  FILEHANDLE f = oapiOpenFile("out.cfg", FILE_OUT, CONFIG);
  char item[] = "Item", value[] = "1";
  oapiWriteScenario_string(f, item, value);
  EXPECT_FALSE(fs::exists(root.path() / "Config/out.cfg"));
  oapiCloseFile(f, FILE_OUT);
  EXPECT_EQ(ReadText(root.path() / "Config/out.cfg"), "  Item 1\n");
  FILEHANDLE a = oapiOpenFile("out.cfg", FILE_APP, CONFIG);
  oapiWriteScenario_string(a, item, value);
  oapiCloseFile(a, FILE_APP);
  EXPECT_EQ(ReadText(root.path() / "Config/out.cfg"), "  Item 1\n  Item 1\n");
  FILEHANDLE l = oapiOpenFile("linked.cfg", FILE_OUT, CONFIG);
  oapiWriteScenario_string(l, item, value);
  oapiCloseFile(l, FILE_OUT);
  EXPECT_EQ(ReadText(root.path() / "Config/victim.cfg"), "victim\n");
  EXPECT_TRUE(fs::is_symlink(root.path() / "Config/linked.cfg"));
}

}  // namespace
