// The module registry, the stand-in graphics client, GDI, and the small host
// routines of the stand-in platform (the sound add-on has its own tests).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/platform/platform.h"

namespace {

// Exercises the module registry, the GDI calls and two host routines by calling the same free
// functions a vessel module would call. A fixture test starts with Make, which builds a platform
// and makes it current, because functions such as GetModuleHandleA and CreateFontA take no
// platform argument. The test then reads back what the calls did through modules(), gdi() and the
// events_ list that the platform's callback fills. Date2Int and oapiGetInducedDrag are tested
// without the fixture and so with no platform built for them.
struct Event {
  std::string kind, text;
};

// A platform made current, with its events and its clock in the test's hands.
class PlatformServices : public ::testing::Test {
 protected:
  // Called by the test rather than from SetUp, since each test picks its own flags. It may run
  // again within a test: the assignment destroys the old platform after the new one is built, and
  // SetCurrentPlatform then points at the new one. events_ is not cleared.
  void Make(bool graphics_client, bool sound) {
    platform_ = std::make_unique<sim::Platform>("/nonexistent-root", graphics_client, sound);
    platform_->on_event = [this](std::string kind, std::string text) { events_.push_back({kind, text}); };
    platform_->clock = [this] { return now_; };
    sim::SetCurrentPlatform(platform_.get());
  }
  // platform_ is declared before events_, so left to the destructor it would go last. Resetting it
  // here means an event raised while it shuts down still finds a live vector.
  void TearDown() override { platform_.reset(); }

  std::unique_ptr<sim::Platform> platform_;
  std::vector<Event> events_;
  double now_ = 0.0;  // [s]
};

// ---------------------------------------------------------------------------
// Module registry and graphics client
// ---------------------------------------------------------------------------
TEST_F(PlatformServices, ModulesPresentAsTheFlagsSay) {
  struct Case {
    bool graphics, sound;
  };
  for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "graphics " << c.graphics << " sound " << c.sound);
    Make(c.graphics, c.sound);
    EXPECT_EQ(GetModuleHandleA("D3D9Client.dll") != nullptr, c.graphics);
    EXPECT_EQ(GetModuleHandleA("OrbiterSound.dll") != nullptr, c.sound);
    // Near misses of the registered name must stay unknown under each of the four flag
    // combinations.
    EXPECT_EQ(GetModuleHandleA("D3D9ClientDebug.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleA("D3D11Client.dll"), nullptr);
  }
}

TEST_F(PlatformServices, GraphicsClientExportsItsFourCharacterId) {
  Make(true, false);
  HMODULE client = GetModuleHandleA("D3D9Client.dll");
  ASSERT_NE(client, nullptr);
  // GetProcAddress returns an untyped FARPROC, so the pointer must be cast to the export's real
  // signature before it is called.
  auto id = reinterpret_cast<DWORD (*)()>(GetProcAddress(client, "gcClientID"));
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id(), 0x44334439u);                              // 'D' '3' 'D' '9', first character in the top byte
  EXPECT_EQ(GetProcAddress(client, "gcclientid"), nullptr);  // export names keep their case
  EXPECT_EQ(GetProcAddress(client, "gcGetSurfaceAttribs"), nullptr);
}

TEST_F(PlatformServices, ModuleNamesMatchAsWindowsMatchesThem) {
  Make(false, true);
  HMODULE sound = GetModuleHandleA("OrbiterSound.dll");
  ASSERT_NE(sound, nullptr);
  // Three spellings of one module: other case, no extension, and a folder in front.
  for (const char *name : {"orbitersound.DLL", "OrbiterSound", "Modules\\Plugin\\OrbiterSound.dll"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(GetModuleHandleA(name), sound);
  }
  // A different extension is part of the name, so this one is not found.
  EXPECT_EQ(GetModuleHandleA("OrbiterSound.so"), nullptr);
  EXPECT_EQ(GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "GetVesselSoundID3"), nullptr);
  // A non-null address the registry never handed out; the lookup has to reject it instead of
  // treating it as a module.
  int not_a_module = 0;
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&not_a_module), "GetVesselSoundID3"), nullptr);
  EXPECT_EQ(GetProcAddress(sound, reinterpret_cast<LPCSTR>(1)), nullptr);  // an ordinal, which we do not export
  // One lookup for the first handle, three for the spellings and one for the .so name, so failed
  // lookups count while GetProcAddress calls do not.
  EXPECT_EQ(platform_->modules().Lookups().size(), 5u);                    // the null name is no lookup
}

// Serves as an export whose address can be recognised; the tests compare the pointer and do not
// call it.
int Answer() { return 42; }

TEST_F(PlatformServices, TestsRegisterAndUnloadModulesOfTheirOwn) {
  Make(false, false);
  auto &modules = platform_->modules();
  // A client without gcClientID, and another client under a later name.
  HMODULE bare = modules.Register("D3D9Client.dll", {});
  HMODULE d3d11 = modules.Register("D3D11Client.dll", {{"gcClientID", reinterpret_cast<FARPROC>(&Answer)}});
  EXPECT_EQ(GetModuleHandleA("D3D9Client.dll"), bare);
  EXPECT_EQ(GetProcAddress(bare, "gcClientID"), nullptr);
  EXPECT_EQ(GetProcAddress(d3d11, "gcClientID"), reinterpret_cast<FARPROC>(&Answer));

  // Loading again under the same name replaces the module; the old handle finds nothing.
  HMODULE again = modules.Register("d3d11client.dll", {});
  // The two names differ in case alone, so they mean the same module. The handle still has to
  // change, or old code would reach the new module's exports.
  EXPECT_NE(again, d3d11);
  EXPECT_EQ(GetProcAddress(d3d11, "gcClientID"), nullptr);
  // The extension may be left out here too, and the result tells whether a module was removed,
  // hence false the second time.
  EXPECT_TRUE(modules.Unregister("D3D9Client"));
  EXPECT_FALSE(modules.Unregister("D3D9Client"));
  EXPECT_EQ(GetModuleHandleA("D3D9Client.dll"), nullptr);
  // The name is listed as it was last registered, in lower case, not as D3D11Client.dll was first
  // spelled.
  EXPECT_EQ(modules.Loaded(), std::vector<std::string>{"d3d11client.dll"});
}

// ---------------------------------------------------------------------------
// GDI
// ---------------------------------------------------------------------------
TEST_F(PlatformServices, FontsAreRecordedAndDeletedOnce) {
  Make(false, false);
  HFONT a = CreateFontA(-16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  // Windows counts escapement and orientation in tenths of a degree, so 900 is a quarter turn. The
  // arguments are listed in the order in which the recorded fields are compared below.
  HFONT b = CreateFontA(20, 8, 900, 900, 700, 1, 1, 1, 2, 3, 4, 5, 6, "Courier New");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  auto &gdi = platform_->gdi();
  const auto *fb = gdi.FindFont(b);
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ((std::vector<long>{fb->height, fb->width, fb->escapement, fb->orientation, fb->weight, fb->italic,
                               fb->underline, fb->strike_out, fb->charset, fb->out_precision, fb->clip_precision,
                               fb->quality, fb->pitch_and_family}),
            (std::vector<long>{20, 8, 900, 900, 700, 1, 1, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(fb->face, "Courier New");
  EXPECT_EQ(gdi.FontsAlive().size(), 2u);

  EXPECT_EQ(DeleteObject(a), TRUE);
  EXPECT_EQ(DeleteObject(a), FALSE);
  int not_a_font = 0;
  EXPECT_EQ(DeleteObject(&not_a_font), FALSE);
  EXPECT_EQ(DeleteObject(nullptr), FALSE);
  // A font's record outlives its deletion, and the refused second call is counted as well, so a
  // test can detect a double delete from delete_count.
  EXPECT_EQ(gdi.FindFont(a)->delete_count, 2);
  EXPECT_EQ(gdi.FindFont(b)->delete_count, 0);
  ASSERT_EQ(gdi.FontsAlive().size(), 1u);
  EXPECT_EQ(gdi.FontsAlive()[0], fb);
}

TEST_F(PlatformServices, TextIsRecordedPerSurfaceWithTheDcState) {
  Make(false, false);
  auto &gdi = platform_->gdi();
  // The addresses of these two ints act as surface handles; their values are not used.
  int surface_a = 0, surface_b = 0;
  HFONT font = CreateFontA(-16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  EXPECT_EQ(gdi.GetDC(nullptr), nullptr);

  HDC dc = gdi.GetDC(&surface_a);
  ASSERT_NE(dc, nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  EXPECT_EQ(previous, gdi.StockFont());
  EXPECT_EQ(SetTextColor(dc, 0xD8FFE1), 0u);  // black before
  // Each setter returns the value it replaces, so these lines also check what a fresh DC starts
  // with.
  EXPECT_EQ(SetTextAlign(dc, TA_CENTER), static_cast<UINT>(TA_LEFT | TA_TOP));
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_TRUE(TextOutA(dc, 60, 75, "ORBIT", 5));
  EXPECT_TRUE(TextOutA(dc, 124, 148, "MODEXYZ", 4));  // the count, not the terminator, ends the text
  EXPECT_EQ(SelectObject(dc, previous), font);
  gdi.ReleaseDC(&surface_a, dc);

  // A released DC takes no more drawing.
  EXPECT_FALSE(TextOutA(dc, 0, 0, "late", 4));
  EXPECT_EQ(SelectObject(dc, font), nullptr);

  HDC dc2 = gdi.GetDC(&surface_a);
  EXPECT_TRUE(TextOutA(dc2, 1, 2, "next", 4));
  gdi.ReleaseDC(&surface_a, dc2);
  HDC dc3 = gdi.GetDC(&surface_b);
  gdi.ReleaseDC(&surface_b, dc3);
  EXPECT_EQ(gdi.OpenDcCount(), 0u);

  // Texts from both DCs opened on the surface come back in drawing order; the refused "late" is
  // not among them.
  auto all = gdi.TextOn(&surface_a);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].text, "ORBIT");
  EXPECT_EQ(all[0].x, 60);
  EXPECT_EQ(all[0].y, 75);
  EXPECT_EQ(all[0].colour, 0xD8FFE1u);
  // The font is the one selected when the text was drawn, although the DC was given its old font
  // back afterwards.
  EXPECT_EQ(all[0].font, gdi.FindFont(font));
  EXPECT_EQ(all[0].align, static_cast<UINT>(TA_CENTER));
  EXPECT_EQ(all[0].bk_mode, TRANSPARENT);
  EXPECT_EQ(all[1].text, "MODE");
  EXPECT_EQ(all[2].font, gdi.StockFont());  // a new DC starts with the stock font
  // Of the three texts, just the one drawn through the second DC is returned.
  auto last = gdi.LastTextOn(&surface_a);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].text, "next");
  EXPECT_TRUE(gdi.TextOn(&surface_b).empty());
  EXPECT_TRUE(gdi.LastTextOn(&surface_b).empty());
}

TEST_F(PlatformServices, DeletingAFontStillSelectedIsLogged) {
  Make(false, false);
  auto &gdi = platform_->gdi();
  int surface = 0;
  HFONT font = CreateFontA(-16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HDC dc = gdi.GetDC(&surface);
  SelectObject(dc, font);
  // The deletion succeeds although the DC still holds the font; the log line is the sole sign of
  // the mistake.
  EXPECT_EQ(DeleteObject(font), TRUE);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].kind, "log");
  EXPECT_NE(events_[0].text.find("still selected"), std::string::npos);
  EXPECT_EQ(SelectObject(dc, font), nullptr);  // a deleted font cannot be selected again
}

// ---------------------------------------------------------------------------
// Host routines
// ---------------------------------------------------------------------------
TEST(PlatformRoutines, Date2IntGivesYymmdd) {
  struct Case {
    const char *date;
    int expected;
  };
  // The result is yy * 10000 + mm * 100 + dd: Aug 28 2016 gives 160000 + 800 + 28 = 160828, and
  // Jan 1 2000 gives 0 + 100 + 1 = 101, its leading zeros lost. Anything that is not a real date
  // in this exact form gives 0; 1900 was no leap year, being divisible by 100 but not by 400.
  const Case cases[] = {
      {"Aug 28 2016", 160828}, {"Jan  1 2000", 101},    {"Dec 31 1999", 991231},
      {"Feb 29 2016", 160229}, {"Jul 17 2020", 200717}, {"sep 09 2021", 210909},
      {"Feb 29 2015", 0},      {"Feb 29 1900", 0},      {"Apr 31 2016", 0},
      {"Aug 0 2016", 0},       {"Aug 28", 0},           {"August 28 2016", 0},
      {"Aug 28 2016 x", 0},    {"Aug 28 16", 0},        {"", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(Date2Int(const_cast<char *>(c.date)), c.expected) << '"' << c.date << '"';
  EXPECT_EQ(Date2Int(nullptr), 0);
}

TEST(PlatformRoutines, InducedDragIsClSquaredOverPiAE) {
  // Values worked by hand: 0.5^2 / (pi 0.16 0.2) = 0.25 / 0.100531 = 2.486796.
  EXPECT_NEAR(oapiGetInducedDrag(0.5, 0.16, 0.2), 2.486796, 1e-6);
  // Squaring removes the sign of the lift coefficient: 1 / (pi * 1.0 * 2.8) = 0.113682.
  EXPECT_NEAR(oapiGetInducedDrag(-1.0, 1.0, 2.8), 0.113682, 1e-6);
  EXPECT_EQ(oapiGetInducedDrag(0.0, 0.16, 0.2), 0.0);
  // No span: no induced drag rather than an infinite or negative one.
  EXPECT_EQ(oapiGetInducedDrag(0.5, 0.0, 0.2), 0.0);
  EXPECT_EQ(oapiGetInducedDrag(0.5, -1.0, 0.2), 0.0);
}

}  // namespace
