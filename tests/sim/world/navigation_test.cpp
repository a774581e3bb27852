// The host's navigation modes and the pilot's flight keys, on vessels without a module (a class file's engines)
// and on the probe module: each mode flown until it holds what it holds, with the error left and the
// propellant it takes; the modes switched as the host switches them; the keys held as a pilot holds them. The
// expected directions are computed here from the state, not from the autopilot's code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/navigation/autopilot.h"
#include "sim/vessel/vessel.h"
#include "sim/world/world.h"
#include "tests/sim/core_test_support.h"
#include "tests/sim/flight_test_support.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;

double AngleBetween(const VECTOR3 &a, const VECTOR3 &b) {
  return std::acos(std::clamp(dotp(a, b) / (length(a) * length(b)), -1.0, 1.0));
}

class Navigation : public ::testing::Test {
 protected:
  Navigation() {
    root_.Write("Config/Vessels/craft.cfg",
                "Size = 2\nMass = 1000\nPropellantResource1 = 200\nMaxMainThrust = 2000\nMaxRetroThrust = 1000\n"
                "MaxHoverThrust = 20000\nMaxAttitudeThrust = 20\n");
    world_ = std::make_unique<sim::World>(root_.Config());
  }

  ::Vessel &Make(const std::string &cls, const VESSELSTATUS &vs, const std::string &name = "X") {
    return *world_->Find(world_->CreateVessel(name, cls, vs));
  }

  void Fly(double seconds) {
    const long n = std::lround(seconds / world_->Dt());
    for (long i = 0; i < n; ++i) world_->Step();
  }

  // Holds the key (with Ctrl when asked) for `seconds`, as the pilot holds it.
  void Hold(DWORD key, double seconds, bool ctrl = false) {
    if (ctrl) world_->HoldKey(OAPI_KEY_LCONTROL, true);
    world_->HoldKey(key, true);
    Fly(seconds);
    world_->HoldKey(key, false);
    if (ctrl) world_->HoldKey(OAPI_KEY_LCONTROL, false);
  }

  int Tap(::Vessel &v, DWORD key, bool ctrl = false, bool shift = false) {
    char kstate[256] = {};
    kstate[key] = static_cast<char>(0x80);
    if (ctrl) kstate[OAPI_KEY_LCONTROL] = static_cast<char>(0x80);
    if (shift) kstate[OAPI_KEY_LSHIFT] = static_cast<char>(0x80);
    return world_->SendKey(key, true, v.Handle(), kstate);
  }

  static double Propellant(const ::Vessel &v) { return v.GetMass() - 1000; }

  coretest::TempRoot root_;
  std::unique_ptr<sim::World> world_;
};

// In a 400 km orbit, from an attitude far from the target and a turn of its own, each turn mode brings the nose
// onto its direction and the +y axis square to the radius (onto the orbit's normal for prograde and
// retrograde), and holds it there as the orbit turns for little propellant.
TEST_F(Navigation, TheTurnModesHoldTheirDirectionAsTheOrbitTurns) {
  struct Case {
    int mode;
    const char *name;
  };
  for (const Case c : {Case{NAVMODE_PROGRADE, "prograde"}, Case{NAVMODE_RETROGRADE, "retrograde"},
                       Case{NAVMODE_NORMAL, "normal"}, Case{NAVMODE_ANTINORMAL, "antinormal"}}) {
    SCOPED_TRACE(c.name);
    world_ = nullptr;
    world_ = std::make_unique<sim::World>(root_.Config());
    const double r = flighttest::kRadius + 400e3;
    ::Vessel &v = Make("craft", flighttest::Free(_V(r, 0, 0), _V(0, 0, flighttest::CircularSpeed(r)),
                                                 _V(0.4, -1.1, 2.0), _V(0.02, -0.01, 0.03)));
    ASSERT_TRUE(v.ActivateNavmode(c.mode));
    Fly(300);
    const double settled = Propellant(v);
    double worst = 0, worst_roll = 0;
    for (int i = 0; i < 10; ++i) {
      Fly(30);
      const sim::FlightState &s = v.State();
      const VECTOR3 normal = crossp(s.rvel, s.rpos);  // the SDK's frames are left-handed
      VECTOR3 target = c.mode <= NAVMODE_RETROGRADE ? s.rvel : normal;
      if (c.mode == NAVMODE_RETROGRADE || c.mode == NAVMODE_ANTINORMAL) target = -target;
      const VECTOR3 nose = mul(s.R, _V(0, 0, 1)), y = mul(s.R, _V(0, 1, 0));
      worst = std::max(worst, AngleBetween(nose, target));
      worst_roll = std::max(worst_roll, std::fabs(90 * kDeg - AngleBetween(y, s.rpos)));
    }
    const double used = settled - Propellant(v);
    std::printf("%-10s error %.4f deg, +y off the horizontal %.4f deg, %.4f kg in 300 s settled, %.3f kg to turn\n",
                c.name, worst / kDeg, worst_roll / kDeg, used, 200 - settled);
    // The modes ask for a turn rate in proportion to the angle left (5 deg/s at 20 deg): turning with the orbit,
    // the vessel trails its target by the orbit's rate over that gain, on the axis the orbit turns it about
    // (pitch for prograde and retrograde, roll for normal and antinormal), and coasts there.
    const double lag = (flighttest::CircularSpeed(r) / r) / (5.0 / 20.0);
    const bool pitch_lags = c.mode <= NAVMODE_RETROGRADE;
    EXPECT_NEAR(worst, pitch_lags ? lag : 0, 0.01 * kDeg);
    EXPECT_NEAR(worst_roll, pitch_lags ? 0 : lag, 0.01 * kDeg);
    EXPECT_TRUE(v.NavmodeActive(c.mode)) << "a turn mode runs until it is switched off";
    EXPECT_LT(used, 0.001) << "once turning with the orbit it fires no more";
    EXPECT_GT(200 - settled, 0.01) << "the turn itself burns";
  }
}

// Kill rotation fires against every axis of a tumble at once, stops it below the host's 1e-5 rad/s and then
// switches itself off (the module hears of it); a vessel with nothing to fire keeps turning and the mode runs on.
TEST_F(Navigation, KillRotationStopsTheTurnAndEndsByItself) {
  ::Vessel &v = Make("craft", flighttest::Free(flighttest::DeepSpace(), _V(0, 0, 0), _V(0, 0, 0), _V(0.05, -0.03, 0.08)));
  ASSERT_TRUE(v.ActivateNavmode(NAVMODE_KILLROT));
  double t = 0;
  for (; v.NavmodeActive(NAVMODE_KILLROT) && t < 120; t += world_->Dt()) world_->Step();
  std::printf("kill rotation: %.2f s, %.4f kg\n", t, 200 - Propellant(v));
  EXPECT_LT(t, 60);
  EXPECT_LT(length(v.State().omega), 1e-5);

  ::Vessel &p = Make("probe", flighttest::Free(flighttest::DeepSpace() + _V(0, 0, 100), _V(0, 0, 0), _V(0, 0, 0),
                                               _V(0, 0, 0.01)),
                     "P");
  ASSERT_TRUE(p.ActivateNavmode(NAVMODE_KILLROT));
  Fly(1);
  EXPECT_TRUE(p.NavmodeActive(NAVMODE_KILLROT));
  EXPECT_NEAR(p.State().omega.z, 0.01, 1e-12) << "no rotation group: nothing fires";
}

// Level horizon brings a pitched and banked vessel to the horizon and keeps it there as it goes round.
TEST_F(Navigation, LevelHorizonLevelsPitchAndBank) {
  const double r = flighttest::kRadius + 400e3;
  // Pitched and banked far off the horizon.
  ::Vessel &v =
      Make("craft", flighttest::Free(_V(r, 0, 0), _V(0, 0, flighttest::CircularSpeed(r)), _V(0.5, 0.3, -0.6)));
  const sim::nav::Horizon before = sim::nav::HorizonAngles(v.State().R, v.State().rpos);
  ASSERT_GT(std::fabs(before.pitch) + std::fabs(before.bank), 20 * kDeg);
  ASSERT_TRUE(v.ActivateNavmode(NAVMODE_HLEVEL));
  Fly(300);
  // Pitch and bank read independently: the local up in the vessel frame.
  const VECTOR3 up = tmul(v.State().R, unit(v.State().rpos));
  const double pitch = std::asin(up.z), bank = std::atan2(up.x, up.y);
  std::printf("level horizon: pitch %.4f deg, bank %.4f deg, %.3f kg\n", pitch / kDeg, bank / kDeg,
              200 - Propellant(v));
  EXPECT_LT(std::fabs(pitch), 0.5 * kDeg);
  EXPECT_LT(std::fabs(bank), 0.5 * kDeg);
  EXPECT_TRUE(v.NavmodeActive(NAVMODE_HLEVEL));
}

// Hold altitude takes the altitude of the moment it comes on and brings a sinking vessel back to it on its hover
// engines.
TEST_F(Navigation, HoldAltitudeBringsASinkingVesselBack) {
  flighttest::EarthAboutY(root_);
  world_ = nullptr;
  world_ = std::make_unique<sim::World>(root_.Config());
  const VECTOR3 pos = _V(0, flighttest::kRadius + 2000, 0);  // over the pole: +y is up with no rotation
  ::Vessel &v = Make("craft", flighttest::Free(pos, _V(0, -8, 0)));
  ASSERT_TRUE(v.ActivateNavmode(NAVMODE_HOLDALT));
  Fly(200);
  const double alt = length(v.State().rpos) - flighttest::kRadius;
  const double vspeed = dotp(v.State().rvel, unit(v.State().rpos));
  std::printf("hold altitude: %.3f m off, %.4f m/s, hover at %.3f, %.2f kg\n", alt - 2000, vspeed,
              v.Interface()->GetThrusterGroupLevel(THGROUP_HOVER), 200 - Propellant(v));
  EXPECT_NEAR(alt, 2000, 1.0);
  EXPECT_NEAR(vspeed, 0, 0.1);
  // Hovering: thrust against weight.
  const double g = flighttest::kGM / (length(pos) * length(pos));
  EXPECT_NEAR(v.Interface()->GetThrusterGroupLevel(THGROUP_HOVER) * 20000, v.GetMass() * g, 0.02 * v.GetMass() * g);
}

// The host's rules: a turn mode or level horizon switches the other attitude modes off before the module hears
// of the new one; kill rotation leaves level horizon on; hold altitude runs beside them and, switched on again,
// only takes the new altitude; mode 0 switches all off.
TEST_F(Navigation, ModesSwitchAsTheHostSwitchesThem) {
  ::Vessel &p = Make("probe", coretest::Orbiting(), "P");
  auto calls = [&] {
    std::vector<std::string> out;
    for (const std::string &c : coretest::ProbeCalls(*world_)) {
      if (c.find("clbkNavMode") != std::string::npos) out.push_back(c.substr(2));
    }
    return out;
  };
  EXPECT_TRUE(p.ActivateNavmode(NAVMODE_PROGRADE));
  EXPECT_FALSE(p.ActivateNavmode(NAVMODE_PROGRADE)) << "on already";
  EXPECT_TRUE(p.ActivateNavmode(NAVMODE_RETROGRADE));
  EXPECT_TRUE(p.ActivateNavmode(NAVMODE_HLEVEL));
  EXPECT_TRUE(p.ActivateNavmode(NAVMODE_KILLROT));
  EXPECT_TRUE(p.ActivateNavmode(NAVMODE_HOLDALT));
  EXPECT_TRUE(p.ActivateNavmode(NAVMODE_HOLDALT)) << "a new altitude to hold";
  EXPECT_EQ(p.NavModes(), sim::nav::Bit(NAVMODE_KILLROT) | sim::nav::Bit(NAVMODE_HLEVEL) | sim::nav::Bit(NAVMODE_HOLDALT));
  EXPECT_TRUE(p.ActivateNavmode(NAVMODE_NORMAL));
  EXPECT_TRUE(p.ToggleNavmode(NAVMODE_NORMAL));
  EXPECT_TRUE(p.ActivateNavmode(0));
  EXPECT_EQ(p.NavModes(), 0);
  const std::vector<std::string> expected = {
      "clbkNavMode 3 on",  "clbkNavMode 3 off", "clbkNavMode 4 on",  "clbkNavMode 4 off", "clbkNavMode 2 on",
      "clbkNavMode 1 on",  "clbkNavMode 7 on",  "clbkNavMode 1 off", "clbkNavMode 2 off", "clbkNavMode 5 on",
      "clbkNavMode 5 off", "clbkNavMode 7 off"};
  EXPECT_EQ(calls(), expected);
}

// The host's keys switch the modes of any vessel, one with a module after the module has left the key, one
// without at once; only with exactly their modifiers.
TEST_F(Navigation, TheHostsKeysSwitchTheModesOfEveryVessel) {
  ::Vessel &plain = Make("craft", coretest::Orbiting());
  ::Vessel &probe = Make("probe", flighttest::Free(coretest::Orbiting().rpos + _V(0, 0, 100), coretest::Orbiting().rvel), "P");
  struct Case {
    DWORD key;
    int mode;
  };
  for (::Vessel *v : {&plain, &probe}) {
    SCOPED_TRACE(v->Name());
    for (const Case c : {Case{OAPI_KEY_LBRACKET, NAVMODE_PROGRADE}, Case{OAPI_KEY_RBRACKET, NAVMODE_RETROGRADE},
                         Case{OAPI_KEY_SEMICOLON, NAVMODE_NORMAL}, Case{OAPI_KEY_APOSTROPHE, NAVMODE_ANTINORMAL},
                         Case{OAPI_KEY_NUMPAD5, NAVMODE_KILLROT}, Case{OAPI_KEY_L, NAVMODE_HLEVEL},
                         Case{OAPI_KEY_A, NAVMODE_HOLDALT}}) {
      EXPECT_EQ(Tap(*v, c.key, true), 0);
      EXPECT_EQ(Tap(*v, c.key, false, true), 0);
      EXPECT_FALSE(v->NavmodeActive(c.mode)) << c.key << " with Ctrl or Shift is no mode key";
      EXPECT_EQ(Tap(*v, c.key), 0) << "the host's default handler answers 0";
      EXPECT_TRUE(v->NavmodeActive(c.mode)) << c.key;
      Tap(*v, c.key);
      EXPECT_FALSE(v->NavmodeActive(c.mode)) << c.key << " toggles";
    }
    // A key-up changes nothing.
    world_->SendKey(OAPI_KEY_LBRACKET, false, v->Handle());
    EXPECT_EQ(v->NavModes(), 0);
  }
}

// The throttle keys while held: Ctrl+Numpad+ and Ctrl+Numpad- move the main level by 0.2 a second, through zero
// onto the retro engines; Numpad* cuts both in one step; Numpad+ gives full main thrust only while held; Numpad0
// and Numpad. move the hover level. A module that takes a held key keeps it from the host.
TEST_F(Navigation, TheThrottleKeysRampAsTheHostRampsThem) {
  ::Vessel &v = Make("craft", coretest::Orbiting());
  VESSEL &i = *v.Interface();
  Hold(OAPI_KEY_ADD, 2.5, true);
  EXPECT_NEAR(i.GetThrusterGroupLevel(THGROUP_MAIN), 0.5, 1e-9);
  Hold(OAPI_KEY_ADD, 5, true);
  EXPECT_DOUBLE_EQ(i.GetThrusterGroupLevel(THGROUP_MAIN), 1.0) << "no further than full";
  Hold(OAPI_KEY_SUBTRACT, 1, true);
  EXPECT_NEAR(i.GetThrusterGroupLevel(THGROUP_MAIN), 0.8, 1e-9);
  Hold(OAPI_KEY_MULTIPLY, world_->Dt());
  EXPECT_EQ(i.GetThrusterGroupLevel(THGROUP_MAIN), 0.0) << "Numpad* cuts at once";
  Hold(OAPI_KEY_SUBTRACT, 1, true);
  EXPECT_EQ(i.GetThrusterGroupLevel(THGROUP_MAIN), 0.0);
  EXPECT_NEAR(i.GetThrusterGroupLevel(THGROUP_RETRO), 0.2, 1e-9) << "below zero the retro engines take over";
  Hold(OAPI_KEY_ADD, 0.5, true);
  EXPECT_NEAR(i.GetThrusterGroupLevel(THGROUP_RETRO), 0.1, 1e-9);
  EXPECT_EQ(i.GetThrusterGroupLevel(THGROUP_MAIN), 0.0) << "the retro engines come down first";
  Hold(OAPI_KEY_ADD, world_->Dt());  // Numpad+ alone: full main thrust in that step, the retro held off
  EXPECT_EQ(i.GetThrusterGroupLevel(THGROUP_MAIN), 1.0);
  EXPECT_EQ(i.GetThrusterGroupLevel(THGROUP_RETRO), 0.0);
  world_->Step();
  EXPECT_EQ(i.GetThrusterGroupLevel(THGROUP_MAIN), 0.0) << "let go, the throttle's own level again";
  EXPECT_NEAR(i.GetThrusterGroupLevel(THGROUP_RETRO), 0.1, 1e-9);
  Hold(OAPI_KEY_NUMPAD0, 1);
  EXPECT_NEAR(i.GetThrusterGroupLevel(THGROUP_HOVER), 0.2, 1e-9);
  Hold(OAPI_KEY_DECIMAL, 0.5);
  EXPECT_NEAR(i.GetThrusterGroupLevel(THGROUP_HOVER), 0.1, 1e-9);

  // The keys act on the focus vessel only, and the probe takes Numpad* for itself.
  ::Vessel &p = Make("probe", flighttest::Free(coretest::Orbiting().rpos + _V(0, 0, 100), coretest::Orbiting().rvel), "P");
  p.Interface()->SetThrusterGroupLevel(THGROUP_MAIN, 0.5);
  ASSERT_TRUE(world_->SetFocus(p.Handle()));
  Hold(OAPI_KEY_MULTIPLY, 0.1);
  EXPECT_DOUBLE_EQ(p.Interface()->GetThrusterGroupLevel(THGROUP_MAIN), 0.5);
  Hold(OAPI_KEY_ADD, 1, true);
  EXPECT_NEAR(p.Interface()->GetThrusterGroupLevel(THGROUP_MAIN), 0.7, 1e-9);
  EXPECT_NEAR(i.GetThrusterGroupLevel(THGROUP_RETRO), 0.1, 1e-9) << "out of focus, untouched";
}

// The rotation keys fire their group at a whole level while held, a tenth with Ctrl, and only then.
TEST_F(Navigation, TheRotationKeysFireWhileHeld) {
  ::Vessel &v = Make("craft", flighttest::Free(flighttest::DeepSpace(), _V(0, 0, 0)));
  Hold(OAPI_KEY_NUMPAD4, 1);
  const double full = v.State().omega.z;
  Hold(OAPI_KEY_NUMPAD6, 1);
  EXPECT_NEAR(v.State().omega.z, 0, 1e-5 * std::fabs(full)) << "bank right takes back what bank left gave";
  Hold(OAPI_KEY_NUMPAD4, 1, true);
  EXPECT_NEAR(v.State().omega.z, 0.1 * full, 1e-6 * std::fabs(full));
  Fly(1);
  EXPECT_NEAR(v.State().omega.z, 0.1 * full, 1e-6 * std::fabs(full)) << "let go, nothing fires";
  // Bank left turns about -z in the SDK's frames: the moment of its couple.
  EXPECT_LT(full, 0);
  const struct {
    DWORD key;
    int axis;  // 0 x, 1 y
    double sign;
  } pitch_yaw[] = {{OAPI_KEY_NUMPAD2, 0, 1}, {OAPI_KEY_NUMPAD8, 0, -1}, {OAPI_KEY_NUMPAD1, 1, 1}, {OAPI_KEY_NUMPAD3, 1, -1}};
  for (const auto &c : pitch_yaw) {
    const VECTOR3 before = v.State().omega;
    Hold(c.key, 0.5);
    const VECTOR3 d = v.State().omega - before;
    EXPECT_GT(c.sign * (c.axis == 0 ? d.x : d.y), 0) << c.key;
  }
}

}  // namespace
