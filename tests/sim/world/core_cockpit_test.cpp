// The cockpit side of the stand-in: the HUD surface and its frames, cockpit modes entered as the crew does,
// virtual-cockpit areas that share an id, and the buffered keys a vessel is handed.
#include <algorithm>
#include <memory>

#include "tests/sim/core_test_support.h"

namespace {

using coretest::ProbeCalls;
using coretest::TempRoot;

// Matches whole log lines, so the vessel's name, the callback and its arguments must all agree.
// The count covers everything ProbeCalls returns, not just the latest step.
long CountCalls(const sim::World &w, const std::string &call) {
  const auto calls = ProbeCalls(w);
  return std::count(calls.begin(), calls.end(), call);
}

TEST(CoreCockpit, TheSketchpadRecordsEveryTextWithItsColour) {
  sim::RecordingSketchpad skp;
  // SetTextColor returns the colour it replaces, so each call here also checks the one before it.
  EXPECT_EQ(skp.SetTextColor(0x6666FF), 0x00FF00u) << "the HUD's own green at first";
  // The last argument limits the length: of "ABCD" with 2, only "AB" is recorded.
  EXPECT_TRUE(skp.Text(10, 20, "ABCD", 2));
  EXPECT_EQ(skp.SetTextColor(0x66FF66), 0x6666FFu);
  EXPECT_TRUE(skp.Text(-3, 7, "x", 1));
  // A null text or a negative length is refused and leaves no record, which is why four calls give
  // two entries.
  EXPECT_FALSE(skp.Text(0, 0, nullptr, 1));
  EXPECT_FALSE(skp.Text(0, 0, "y", -1));
  ASSERT_EQ(skp.texts().size(), 2u);
  EXPECT_EQ(skp.texts()[0].text, "AB");
  EXPECT_EQ(skp.texts()[0].x, 10);
  EXPECT_EQ(skp.texts()[0].y, 20);
  EXPECT_EQ(skp.texts()[0].colour, 0x6666FFu);
  EXPECT_EQ(skp.texts()[1].colour, 0x66FF66u);
}

TEST(CoreCockpit, TheHudIsDrawnEveryFrameWhenAskedFor) {
  TempRoot root;
  auto config = root.Config();
  config.hud_width = 1920;
  config.hud_height = 1080;
  config.draw_hud = true;
  // Held by pointer so that the test can end this World before it makes the next one; two may not
  // live at once.
  auto world = std::make_unique<sim::World>(config);
  EXPECT_FALSE(world->LastHud().drawn);
  world->CreateVessel("P", "probe", coretest::Orbiting());
  world->Step();
  world->Step();
  const sim::HudFrame f = world->LastHud();
  EXPECT_TRUE(f.drawn);
  EXPECT_TRUE(f.result);
  // The frame bears the time at the end of the second step, not the time at which that step began.
  EXPECT_DOUBLE_EQ(f.t, 2 * world->Dt());
  EXPECT_EQ(f.spec.W, 1920);
  EXPECT_EQ(f.spec.H, 1080);
  // The centre is half of each side: 1920 / 2 = 960 and 1080 / 2 = 540.
  EXPECT_EQ(f.spec.CX, 960);
  EXPECT_EQ(f.spec.CY, 540);
  EXPECT_EQ(f.cockpit_mode, COCKPIT_GENERIC);
  EXPECT_TRUE(f.texts.empty()) << "the standard HUD draws nothing here";

  world.reset();
  config.draw_hud = false;
  sim::World quiet(config);
  quiet.CreateVessel("Q", "probe", coretest::Orbiting());
  quiet.Step();
  EXPECT_FALSE(quiet.LastHud().drawn);
  // DrawHud draws on request even with draw_hud off; the setting only governs what Step does.
  EXPECT_TRUE(quiet.DrawHud().drawn);
}

TEST(CoreCockpit, EnteringACockpitLoadsItsSetUp) {
  TempRoot root;
  sim::World world(root.Config());
  world.CreateVessel("P", "probe", coretest::Orbiting());
  EXPECT_TRUE(world.EnterCockpit(COCKPIT_VIRTUAL));
  EXPECT_EQ(oapiCockpitMode(), COCKPIT_VIRTUAL);
  // The vessel hears of the load once, and the two areas are in place when EnterCockpit returns.
  EXPECT_EQ(CountCalls(world, "P clbkLoadVC 0"), 1);
  EXPECT_EQ(world.cockpit().vc_id, 0);
  EXPECT_EQ(world.cockpit().areas.size(), 2u);
  EXPECT_TRUE(world.EnterCockpit(COCKPIT_PANELS));
  EXPECT_EQ(oapiCockpitMode(), COCKPIT_PANELS);
  // Leaving the virtual cockpit sets the id back to -1 and drops its areas, so the click on area 2
  // below finds nothing.
  EXPECT_EQ(world.cockpit().vc_id, -1);
  EXPECT_TRUE(world.cockpit().areas.empty());
  EXPECT_FALSE(world.ClickVirtualCockpit(2, PANEL_MOUSE_LBDOWN, _V(0.5, 0.5, 0)));
  EXPECT_TRUE(world.EnterCockpit(COCKPIT_GENERIC)) << "the base clbkLoadGenericCockpit answers true";
  EXPECT_EQ(oapiCockpitMode(), COCKPIT_GENERIC);
}

// A label surface and a click area under one id: the click goes to the vessel once, the redraw only to the
// registration that has a redraw event, with its surface; the quadrilateral goes to the latest registration.
TEST(CoreCockpit, AreasSharingAnIdKeepTheirOwnRoles) {
  TempRoot root;
  sim::World world(root.Config());
  world.CreateVessel("P", "probe", coretest::Orbiting());
  world.SetCockpitMode(COCKPIT_VIRTUAL);
  ASSERT_TRUE(world.LoadVirtualCockpit(0));
  // Any distinct address will do as a handle, since the test only compares it.
  int surface_tag = 0;
  const SURFHANDLE surface = &surface_tag;
  // Adds an entry under an id already in use and replaces none: two areas from the load and this
  // one make the three checked below.
  oapiVCRegisterArea(2, _R(0, 0, 10, 10), PANEL_REDRAW_USER, PANEL_MOUSE_IGNORE, PANEL_MAP_BACKGROUND, surface);
  const VECTOR3 tl = _V(0, 1, 0), tr = _V(1, 1, 0), bl = _V(0, 0, 0), br = _V(1, 0, 0);
  oapiVCSetAreaClickmode_Quadrilateral(2, tl, tr, bl, br);
  const sim::Cockpit &c = world.cockpit();
  ASSERT_EQ(c.areas.size(), 3u);
  EXPECT_FALSE(c.areas[1].quadrilateral);
  EXPECT_TRUE(c.areas[2].quadrilateral);
  EXPECT_EQ(c.areas[2].surface, surface);

  EXPECT_TRUE(world.ClickVirtualCockpit(2, PANEL_MOUSE_LBDOWN, _V(0.25, 0.5, 0)));
  EXPECT_EQ(CountCalls(world, "P clbkVCMouseEvent 2 1 0.25 0.5"), 1);
  // A refused click must not reach the module either, hence the two counts of zero below.
  EXPECT_FALSE(world.ClickVirtualCockpit(2, PANEL_MOUSE_RBDOWN, _V(0.25, 0.5, 0))) << "no registration takes it";
  EXPECT_FALSE(world.ClickVirtualCockpit(1, PANEL_MOUSE_LBDOWN, _V(0.25, 0.5, 0)));
  EXPECT_EQ(CountCalls(world, "P clbkVCMouseEvent 2 2 0.25 0.5"), 0);
  EXPECT_EQ(CountCalls(world, "P clbkVCMouseEvent 1 1 0.25 0.5"), 0);

  // This only files a request; the redraw event comes during the Step that follows.
  oapiVCTriggerRedrawArea(-1, 2);
  world.Step();
  EXPECT_EQ(CountCalls(world, "P clbkVCRedrawEvent 2 " + std::to_string(PANEL_REDRAW_USER)), 1);
}

TEST(CoreCockpit, AVesselsBufferedKeysAreKeptWithTheirModifiers) {
  TempRoot root;
  sim::World world(root.Config());
  OBJHANDLE h = world.CreateVessel("P", "probe", coretest::Orbiting());
  // One byte per key, with the high bit set while the key is held. The cast is there because 0x80
  // is 128, more than a signed char can hold.
  char kstate[256] = {};
  kstate[OAPI_KEY_RCONTROL] = static_cast<char>(0x80);
  EXPECT_EQ(world.SendKey(OAPI_KEY_K, true, nullptr, kstate), 1);
  kstate[OAPI_KEY_RCONTROL] = 0;
  kstate[OAPI_KEY_LSHIFT] = static_cast<char>(0x80);
  EXPECT_EQ(world.SendKey(OAPI_KEY_J, false, nullptr, kstate), 0);
  char text[] = "42";  // a private code's text is no key state
  // The text is three bytes long, far short of a 256-byte key table, so looking up modifiers in it
  // would read past its end.
  world.SendKey(0x901, true, nullptr, text);
  const auto &keys = world.Find(h)->BufferedKeys();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].key, static_cast<DWORD>(OAPI_KEY_K));
  EXPECT_TRUE(keys[0].down && keys[0].ctrl && !keys[0].shift);
  // The entry keeps the module's answer, the same 1 that SendKey returned.
  EXPECT_EQ(keys[0].used, 1);
  EXPECT_TRUE(!keys[1].down && !keys[1].ctrl && keys[1].shift);
  EXPECT_FALSE(keys[2].ctrl || keys[2].shift);
}

}  // namespace
