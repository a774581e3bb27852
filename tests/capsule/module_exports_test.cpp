// The built module as the simulator sees it: a library with six entry points, loaded with dlopen.
#include <OrbiterAPI.h>
#include <VesselAPI.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "sim/platform/platform.h"

namespace {

// Opens the built module for each test and calls its exports through pointers looked up by name.
// The platform is made current before the library loads and cleared after it closes, so code run
// by loading or unloading finds it set.
class ModuleLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::SetCurrentPlatform(&platform_);
    // RTLD_NOW resolves all undefined symbols here, so a missing one fails the load instead of a
    // later call.
    lib_ = dlopen(KQ2_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when the handle is still null.
    if (lib_) dlclose(lib_);
    sim::SetCurrentPlatform(nullptr);
  }

  template <typename F>
  F Export(const char *name) {
    // The cast checks nothing: F must match the export's real signature, and a missing name gives
    // null, so callers assert before calling.
    return reinterpret_cast<F>(dlsym(lib_, name));
  }

  sim::Platform platform_{KQ2_ROOT_DIR, false, false};
  void *lib_ = nullptr;
};

TEST_F(ModuleLibrary, ExportsTheEntryPointsUnderPlainNames) {
  for (const char *name : {"InitModule", "ExitModule", "ovcInit", "ovcExit", "ModuleDate", "GetModuleVersion"}) {
    EXPECT_NE(dlsym(lib_, name), nullptr) << name;
  }
  // The glue the module carries stays its own.
  for (const char *name : {"_Z12gcInitializev", "_Z9gcEnabledv", "_Z10gcClientIDv"}) {
    EXPECT_EQ(dlsym(lib_, name), nullptr) << name;
  }
}

TEST_F(ModuleLibrary, ReportsItsBuildDateAndSdkVersion) {
  auto module_date = Export<char *(*)()>("ModuleDate");
  auto module_version = Export<int (*)()>("GetModuleVersion");
  ASSERT_TRUE(module_date && module_version);
  EXPECT_STREQ(module_date(), "Jul 17 2020");
  EXPECT_EQ(module_version(), 160828);  // "Aug 28 2016" as YYMMDD
  // A repeated call must give the same number.
  EXPECT_EQ(module_version(), 160828);
}

TEST_F(ModuleLibrary, OvcExitIgnoresNull) {
  auto ovc_exit = Export<void (*)(VESSEL *)>("ovcExit");
  ASSERT_TRUE(ovc_exit);
  ovc_exit(nullptr);
}

TEST_F(ModuleLibrary, ButtonLabelFontLivesFromInitToExit) {
  auto init = Export<void (*)(HINSTANCE)>("InitModule");
  auto exit = Export<void (*)(HINSTANCE)>("ExitModule");
  ASSERT_TRUE(init && exit);

  init(nullptr);
  const auto fonts = platform_.gdi().Fonts();
  ASSERT_EQ(fonts.size(), 1u);
  const sim::Gdi::Font &f = *fonts[0];
  // In GDI a negative height asks for character height, not cell height.
  EXPECT_EQ(f.height, -16);
  EXPECT_EQ(f.width, 0);
  EXPECT_EQ(f.escapement, 0);
  EXPECT_EQ(f.orientation, 0);
  EXPECT_EQ(f.weight, 400);
  EXPECT_EQ(f.italic, 0u);
  EXPECT_EQ(f.underline, 0u);
  EXPECT_EQ(f.strike_out, 0u);
  EXPECT_EQ(f.charset, 0u);
  EXPECT_EQ(f.out_precision, 0u);
  EXPECT_EQ(f.clip_precision, 0u);
  EXPECT_EQ(f.quality, 0u);
  EXPECT_EQ(f.pitch_and_family, 0u);
  EXPECT_EQ(f.face, "Arial");
  EXPECT_TRUE(f.alive());

  exit(nullptr);
  // Read through the same record after the exit call; 0 would mean a leak, 2 a double delete.
  EXPECT_EQ(f.delete_count, 1);
}

}  // namespace
