// A docked capsule saved and loaded as a scenario file: the save takes the mate's spin of the moment, the load
// joins the pair at the port where the ring stood and gives the mate the saved spin, silently; without a
// saved spin a re-docked mate is left still.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/capsule/capsule_test_support.h"

namespace {

using kq2test::Inspect;

const VECTOR3 kSpin = {{0.004, -0.003, 0.02}};  // [rad/s] of the target, in its own frame

class DockedScenario : public ::testing::Test {
 protected:
  sim::WorldConfig Config() const {
    sim::WorldConfig config = kq2test::Config(root_.path());
    config.sound_addon = true;
    return config;
  }
  static VECTOR3 SpinOf(::Vessel &v) {
    VECTOR3 w;
    v.Interface()->GetAngularVel(w);
    return w;
  }
  static double Separation(sim::World &w) {
    return dist(w.Find("KQ2")->State().rpos, w.Find("Target")->State().rpos);  // [m] between the origins
  }
  static std::string Saved(sim::World &w, const std::filesystem::path &file) {
    w.SaveScenario(file);
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static std::string LineOf(const std::string &text, const std::string &key) {
    for (const std::string &l : kq2test::VesselBlock(text, "KQ2")) {
      if (l.rfind(key + " ", 0) == 0) return l;
    }
    return "";
  }
  // The scenario text with the capsule's line of `key` replaced (dropped when `line` is empty).
  static std::string WithLine(const std::string &text, const std::string &key, const std::string &line) {
    std::istringstream in(text);
    std::string out;
    bool inside = false;
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("KQ2:", 0) == 0) inside = true;
      if (inside && l == "END") inside = false;
      if (inside && l.rfind("  " + key + " ", 0) == 0) {
        if (!line.empty()) out += "  " + line + "\n";
        continue;
      }
      out += l + "\n";
    }
    return out;
  }
  static std::string Mvrt(const VECTOR3 &w) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "MVRT %0.5f %0.5f %0.5f", w.x, w.y, w.z);
    return buf;
  }
  static int SoundPlays(const sim::World &w) {
    int n = 0;
    for (const sim::Event &e : w.Events()) n += e.kind == "sound" && e.text.rfind("play", 0) == 0 ? 1 : 0;
    return n;
  }

  // A capsule with its ring fully out, docked to a spinning target at the extended port, a few steps on.
  // Returns the saved scenario; the spin and the separation at the save go to the out-parameters.
  std::string SaveDockedWithTheRingOut(VECTOR3 &spin, double &separation) {
    sim::World w(Config());
    ::Vessel &capsule = kq2test::NewCapsule(w, "KQ2");
    VESSELSTATUS vs = kq2test::Orbiting(w);
    vs.rpos.z += 30;
    const OBJHANDLE target = w.CreateVessel("Target", "KQ2/docking_target", vs);
    kq2_capsule_inspector c = Inspect(capsule);
    c.nose_cone_state() = MECH_OPEN;
    c.ring_state() = MECH_OPEN;
    c.ring_pos() = 1.0;
    w.Step();  // the port goes out with the ring
    EXPECT_NEAR(c.ring_shift(), 0.4332, 6e-5);
    EXPECT_EQ(capsule.Interface()->Dock(target, 0, 0, 1), 0);
    w.Find(target)->Interface()->SetAngularVel(kSpin);
    for (int i = 0; i < 5; ++i) w.Step();
    EXPECT_EQ(c.mate_angvel().z, 0.0) << "taken at the save, not before";
    spin = SpinOf(*w.Find(target));
    separation = Separation(w);
    return Saved(w, root_.path() / "Scenarios/docked.scn");
  }

  kq2test::ScratchRoot root_;
};

TEST_F(DockedScenario, TheSaveTakesTheMatesSpinOfTheMoment) {
  VECTOR3 spin;
  double separation;
  const std::string text = SaveDockedWithTheRingOut(spin, separation);
  EXPECT_GT(length(spin), 0.01);
  EXPECT_EQ(LineOf(text, "MVRT"), Mvrt(spin));
  EXPECT_EQ(LineOf(text, "HTCH"), "HTCH 0 0.0000 0 0.0000 2 1.0000 2 0.4332");
}

// Undocked, the save keeps the spin it last took or loaded.
TEST_F(DockedScenario, UndockedTheSaveKeepsTheLastSpin) {
  sim::World w(Config());
  ::Vessel &capsule = *w.Find(w.CreateVesselFromScenario(
      "KQ2", kq2test::kCapsuleClass,
      {"STATUS Orbiting Earth", "RPOS 6771010 0 0", "RVEL 0 0 7672.593", "MVRT 0.1 -0.2 0.000004"}));
  w.Step();
  EXPECT_EQ(LineOf(Saved(w, root_.path() / "Scenarios/free.scn"), "MVRT"), "MVRT 0.10000 -0.20000 0.00000");

  VESSELSTATUS vs = kq2test::Orbiting(w);
  vs.rpos.z += 30;
  const OBJHANDLE target = w.CreateVessel("Target", "KQ2/docking_target", vs);
  ASSERT_EQ(capsule.Interface()->Dock(target, 0, 0, 1), 0);
  w.Find(target)->Interface()->SetAngularVel(kSpin);
  w.Step();
  const VECTOR3 docked_spin = SpinOf(*w.Find(target));
  EXPECT_EQ(LineOf(Saved(w, root_.path() / "Scenarios/docked.scn"), "MVRT"), Mvrt(docked_spin));
  ASSERT_TRUE(capsule.Interface()->Undock(0));
  w.Find(target)->Interface()->SetAngularVel(_V(0, 0, 0.05));
  w.Step();
  EXPECT_EQ(LineOf(Saved(w, root_.path() / "Scenarios/apart.scn"), "MVRT"), Mvrt(docked_spin));
}

// Loaded with the ring out: joined at the extended port, spinning as saved, without a sound. The host joins a
// scenario's pair at the port of the retracted ring; post-creation moves it out.
TEST_F(DockedScenario, ReloadedWithTheRingOutTheMateSpinsAsSavedAtTheExtendedPort) {
  VECTOR3 spin;
  double separation;
  const std::string text = SaveDockedWithTheRingOut(spin, separation);
  sim::World w(Config());
  w.LoadScenarioText(text, "docked.scn");
  ::Vessel &capsule = *w.Find("KQ2");
  ASSERT_TRUE(capsule.Docked());
  EXPECT_NEAR(Separation(w), separation, 2e-3) << "positions are saved to the millimetre";
  const VECTOR3 w_loaded = SpinOf(*w.Find("Target"));
  EXPECT_LT(length(w_loaded - spin), 1e-5);
  EXPECT_EQ(SoundPlays(w), 0);
  for (int i = 0; i < 3; ++i) w.Step();
  EXPECT_EQ(SoundPlays(w), 0);
  EXPECT_EQ(Inspect(capsule).dock_snd_state(), 0);
}

// Without an MVRT line the re-dock at post-creation gives the mate the default spin, zero, whatever the mate's
// own block said; with the ring closed there is no re-dock and the mate keeps its own.
TEST_F(DockedScenario, WithoutASavedSpinAReDockedMateIsLeftStill) {
  VECTOR3 spin;
  double separation;
  const std::string saved = SaveDockedWithTheRingOut(spin, separation);
  const std::string no_spin = WithLine(saved, "MVRT", "");
  ASSERT_EQ(LineOf(no_spin, "MVRT"), "");
  {
    sim::World w(Config());
    w.LoadScenarioText(no_spin, "no_spin.scn");
    ASSERT_TRUE(w.Find("KQ2")->Docked());
    EXPECT_EQ(length(SpinOf(*w.Find("Target"))), 0.0);
    EXPECT_NEAR(Separation(w), separation, 2e-3);
  }
  // The same pair with the ring closed (and so retracted), or in a state below closed: joined where the host
  // put them, the spin untouched.
  for (const char *ring : {"0", "-1"}) {
    SCOPED_TRACE(ring);
    const std::string htch = std::string("HTCH 0 0.0000 0 0.0000 2 1.0000 ") + ring + " 0.0000";
    const std::string closed = WithLine(WithLine(no_spin, "HTCH", htch), "RING", "RING 0.0000 0.0000");
    sim::World w(Config());
    w.LoadScenarioText(closed, "closed.scn");
    ASSERT_TRUE(w.Find("KQ2")->Docked());
    EXPECT_LT(length(SpinOf(*w.Find("Target")) - spin), 2e-4) << "as the target's own block gives it";
    EXPECT_NEAR(separation - Separation(w), 0.4332, 2e-3) << "at the retracted port";
  }
}

}  // namespace
