// The HUD overlay: where each line goes for the HUD's size, which lines a state leaves out, wording and colour
// with the state of what a key commands, and the remaining velocity change.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/capsule/capsule_test_support.h"

namespace {

using kq2test::Inspect;

const DWORD kGreen = 0x66FF66, kRed = 0x6666FF, kYellow = 0x66FFFF;

struct Line {
  int row;
  std::string text;
  DWORD colour;
};

// A new capsule's overlay, top to bottom.
const std::vector<Line> kDefaultLines = {
    {152, "A = ABORT", kRed},
    {168, "Remaining dV = 712.03 m/s", kGreen},
    {184, "Payload Mass 0.0kg", kGreen},
    {200, "W = Set Ballast 0.0kg", kGreen},
    {216, "P = Add Payload", kGreen},
    {232, "K = Open Nose Hatch", kGreen},
    {248, "G = Open Side Hatch", kGreen},
    {264, "J = Jettison Payload", kGreen},
    {280, "M = Jettison Trunk", kGreen},
    {296, "B = Open Nose Cone", kGreen},
    {312, "V = Extend Docking Ring", kGreen},
    {328, "N/Ctrl+N = Toggle Cockpit View", kGreen},
    {344, "D = Roll/Yaw RCS: Normal", kGreen},
    {360, "L = Arm/Safe Chutes:", kGreen},
    {360, "                    Safe", kGreen},
    {376, "Ctrl+8 = Cabin Lighting", kGreen},
    {392, "1/2/3 = Nav.Beacons/Fwd.Light_1/Fwd.Light_2", kGreen},
    {408, "Ctrl+1-7 = Panel Btn.Covers/Switch", kGreen},
};

class Hud : public ::testing::Test {
 protected:
  void Start(int w, int h) {
    v_ = nullptr;
    world_.reset();
    sim::WorldConfig config = kq2test::Config(KQ2_ROOT_DIR);
    config.hud_width = w;
    config.hud_height = h;
    world_ = std::make_unique<sim::World>(config);
    v_ = &kq2test::NewCapsule(*world_);
  }
  void SetUp() override { Start(1024, 768); }

  const sim::HudText *Find(const sim::HudFrame &f, const std::string &prefix) const {
    for (const sim::HudText &t : f.texts) {
      if (t.text.rfind(prefix, 0) == 0) return &t;
    }
    return nullptr;
  }

  std::unique_ptr<sim::World> world_;
  ::Vessel *v_ = nullptr;
};

// Rows scale with the height; a wide HUD moves the column right by a tenth of W/64 and up by 88 rows.
TEST_F(Hud, LinesSitWhereTheHudSizePutsThem) {
  struct Case {
    int w, h;
    int x;                   // [px] of every line
    int y_abort, y_delta_v;  // [px] given by the overlay's description
    bool wide;
  };
  for (const Case &c : {Case{1024, 768, 10, 151, 167, false}, Case{1920, 1080, 310, 90, 113, true}}) {
    Start(c.w, c.h);
    const sim::HudFrame f = world_->DrawHud();
    ASSERT_TRUE(f.drawn);
    EXPECT_TRUE(f.result);
    ASSERT_EQ(f.texts.size(), kDefaultLines.size()) << c.w;
    const double s = c.h * 0.00130208;
    const int y0 = c.wide ? static_cast<int>(std::trunc(-88 * s)) : 0;
    for (size_t i = 0; i < kDefaultLines.size(); ++i) {
      const Line &l = kDefaultLines[i];
      EXPECT_EQ(f.texts[i].text, l.text) << c.w << " " << i;
      EXPECT_EQ(f.texts[i].colour, l.colour) << l.text;
      EXPECT_EQ(f.texts[i].x, c.x) << l.text;
      EXPECT_EQ(f.texts[i].y, y0 + static_cast<int>(std::trunc(l.row * s))) << c.w << " " << l.text;
    }
    EXPECT_EQ(f.texts[0].y, c.y_abort);
    EXPECT_EQ(f.texts[1].y, c.y_delta_v);
  }
}

// A line whose condition fails leaves its row empty; the others keep their places.
TEST_F(Hud, LinesOfUsedUpCommandsLeaveTheirRowsEmpty) {
  struct Case {
    int abort_state, ring_state, trunk_jettisoned;
    std::vector<std::string> gone;
  };
  const Case cases[] = {
      {ABORT_DONE, MECH_CLOSED, 0, {"A = ABORT"}},
      {ABORT_BURN, MECH_OPEN, 0, {"A = ABORT"}},
      {ABORT_READY, MECH_CLOSED, 1, {"M = Jettison Trunk"}},
      {ABORT_READY, 7, 0, {"V = "}},
  };
  const sim::HudFrame all = world_->DrawHud();
  for (const Case &c : cases) {
    Inspect(*v_).set_hud_state(c.abort_state, c.ring_state, c.trunk_jettisoned);
    const sim::HudFrame f = world_->DrawHud();
    EXPECT_EQ(f.texts.size(), all.texts.size() - c.gone.size()) << c.gone[0];
    for (const std::string &g : c.gone) EXPECT_EQ(Find(f, g), nullptr) << g;
    for (const sim::HudText &t : f.texts) {
      const sim::HudText *before = Find(all, t.text);
      if (!before) before = Find(all, t.text.substr(0, 4));  // a line that changed its wording
      ASSERT_NE(before, nullptr) << t.text;
      EXPECT_EQ(t.y, before->y) << t.text;
    }
  }
}

// The command lines say what the key would do now; the chute status follows its label on the same row.
TEST_F(Hud, WordingAndColourFollowTheState) {
  Inspect(*v_).set_hatches(MECH_OPENING, MECH_CLOSING);
  Inspect(*v_).set_nose_cone_state(MECH_OPEN);
  Inspect(*v_).set_hud_state(ABORT_READY, MECH_OPENING, 0);
  v_->Interface()->SendBufferedKey(OAPI_KEY_D);
  sim::HudFrame f = world_->DrawHud();
  EXPECT_NE(Find(f, "K = Close Nose Hatch"), nullptr);
  EXPECT_NE(Find(f, "G = Open Side Hatch"), nullptr);
  EXPECT_NE(Find(f, "B = Close Nose Cone"), nullptr);
  EXPECT_NE(Find(f, "V = Retract Docking Ring"), nullptr);
  ASSERT_NE(Find(f, "D = Roll/Yaw RCS: Reentry"), nullptr);
  EXPECT_EQ(Find(f, "D = ")->colour, kYellow);

  struct Case {
    int drogue_state, chutes_armed;
    const char *status;
    DWORD colour;
  };
  for (const Case &c : {Case{DROGUE_STOWED, 1, "Armed", kRed}, Case{DROGUE_DEPLOYED, 1, "Deployed", kGreen},
                        Case{DROGUE_RELEASED, 0, "Deployed", kGreen}, Case{DROGUE_STOWED, 0, "Safe", kGreen}}) {
    Inspect(*v_).set_chutes(c.drogue_state, c.chutes_armed);
    f = world_->DrawHud();
    const sim::HudText *label = Find(f, "L = ");
    ASSERT_NE(label, nullptr);
    const sim::HudText *status = label + 1;
    EXPECT_EQ(status->text, std::string(20, ' ') + c.status) << c.status;
    EXPECT_EQ(status->colour, c.colour) << c.status;
    EXPECT_EQ(status->x, label->x);
    EXPECT_EQ(status->y, label->y);
  }
}

// The rocket equation over the tank's propellant at 3137 m/s, on the current empty mass.
TEST_F(Hud, RemainingVelocityChangeComesFromTheTank) {
  sim::Tank &tank = *v_->Tanks().At(0);
  struct Case {
    double propellant;  // [kg]
    const char *text;
  };
  for (const Case &c : {Case{1300, "Remaining dV = 712.03 m/s"}, Case{0, "Remaining dV = 0.00 m/s"},
                        Case{650, "Remaining dV = 376.17 m/s"}}) {
    v_->SetPropellantMass(tank, c.propellant);
    EXPECT_EQ(v_->Interface()->GetEmptyMass(), 5102.0);
    const sim::HudFrame f = world_->DrawHud();
    const sim::HudText *t = Find(f, "Remaining dV");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, c.text);
    EXPECT_NEAR(3137 * std::log((c.propellant + 5102) / 5102), std::atof(t->text.c_str() + 15), 0.005);
  }
}

// In the virtual cockpit only the standard HUD is drawn; each frame's HUD is kept when asked for.
TEST_F(Hud, TheVirtualCockpitShowsNoOverlay) {
  world_->SetCockpitMode(COCKPIT_VIRTUAL);
  const sim::HudFrame f = world_->DrawHud();
  EXPECT_TRUE(f.drawn);
  EXPECT_TRUE(f.result);
  EXPECT_TRUE(f.texts.empty());
  world_->SetCockpitMode(COCKPIT_PANELS);
  EXPECT_EQ(world_->DrawHud().texts.size(), kDefaultLines.size());
}

}  // namespace
