// The crew interface's keys: lights (1, 2, 3), cabin lighting (Ctrl+8), the cockpit views (N, Ctrl+N, F1), and
// the dispatch rules they share with every other key.
#include <gtest/gtest.h>

#include <functional>

#include "tests/capsule/descent_support.h"

namespace {

using kq2test::DescentFixture;
using kq2test::Inspect;
using kq2test::Press;

class CrewKeys : public DescentFixture {
 public:
  kq2_capsule_inspector::Crew C() const { return Inspect(*v_).crew(); }
  bool BeaconOn(int i) const { return v_->Beacons().at(i)->active; }
  bool SpotOn(int i) const { return v_->Lights().at(i)->IsActive(); }
  int CameraSetUps() const { return world_->cockpit().camera.attach_calls; }
  const MATERIAL &CapsuleMaterial(DWORD idx) const { return *oapiMeshMaterial(Inspect(*v_).mesh_capsule(), idx); }
};

// What each key of the table does from the default state, and that it is consumed.
TEST_F(CrewKeys, EveryKeyOfTheTableDoesItsOneThing) {
  struct Case {
    const char *what;
    DWORD key;
    bool ctrl;
    std::function<bool(CrewKeys &)> done;
  };
  const Case cases[] = {
      {"1: all three beacons", OAPI_KEY_1, false,
       [](CrewKeys &t) { return t.C().nav_beacons_on == 1 && t.BeaconOn(0) && t.BeaconOn(1) && t.BeaconOn(2); }},
      {"2: spotlight 1", OAPI_KEY_2, false,
       [](CrewKeys &t) { return t.C().fwd_light1_on == 1 && t.SpotOn(0) && !t.SpotOn(1); }},
      {"3: spotlight 2", OAPI_KEY_3, false,
       [](CrewKeys &t) { return t.C().fwd_light2_on == 1 && !t.SpotOn(0) && t.SpotOn(1); }},
      {"Ctrl+8: the night cabin", OAPI_KEY_8, true,
       [](CrewKeys &t) { return t.C().cabin_night == 1 && t.CapsuleMaterial(17).emissive.r == 0.106f; }},
      {"F1: the camera set up again", OAPI_KEY_F1, false, [](CrewKeys &t) { return t.CameraSetUps() == 1; }},
      {"N outside the virtual cockpit: nothing", OAPI_KEY_N, false,
       [](CrewKeys &t) { return t.C().cockpit_view == 0 && t.CameraSetUps() == 0; }},
      {"Ctrl+N outside the virtual cockpit: nothing", OAPI_KEY_N, true,
       [](CrewKeys &t) { return t.C().cockpit_view == 0 && t.CameraSetUps() == 0; }},
  };
  for (const Case &c : cases) {
    Start();
    EXPECT_EQ(Press(*world_, c.key,
                    c.ctrl ? std::initializer_list<DWORD>{OAPI_KEY_RCONTROL} : std::initializer_list<DWORD>{}),
              1)
        << c.what;
    EXPECT_TRUE(c.done(*this)) << c.what;
  }
}

// A second press undoes the first; a switch holding neither 0 nor 1 is left alone.
TEST_F(CrewKeys, SwitchesFlipBetweenZeroAndOneOnly) {
  for (int i = 0; i < 2; ++i) {
    Press(*world_, OAPI_KEY_1);
    Press(*world_, OAPI_KEY_2);
    Press(*world_, OAPI_KEY_3);
    Press(*world_, OAPI_KEY_8, {OAPI_KEY_LCONTROL});
  }
  EXPECT_EQ(C().nav_beacons_on, 0);
  EXPECT_EQ(C().fwd_light1_on, 0);
  EXPECT_EQ(C().fwd_light2_on, 0);
  EXPECT_EQ(C().cabin_night, 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(BeaconOn(i)) << i;
  EXPECT_FALSE(SpotOn(0));
  EXPECT_FALSE(SpotOn(1));
  EXPECT_FLOAT_EQ(CapsuleMaterial(14).emissive.r, 0.32f);

  Inspect(*v_).set_switches(2, 2);
  EXPECT_EQ(Press(*world_, OAPI_KEY_1), 1);
  EXPECT_EQ(Press(*world_, OAPI_KEY_8, {OAPI_KEY_LCONTROL}), 1);
  EXPECT_EQ(C().nav_beacons_on, 2);
  EXPECT_EQ(C().cabin_night, 2);
  EXPECT_FALSE(BeaconOn(0));
}

// Releases, Shift with or without Control, and Control with a key of the plain table are the simulator's.
TEST_F(CrewKeys, ReleasesShiftAndUnknownControlKeysAreNotConsumed) {
  world_->SetCockpitMode(COCKPIT_VIRTUAL);
  struct Case {
    DWORD key;
    std::initializer_list<DWORD> held;
    bool down;
  };
  const Case cases[] = {
      {OAPI_KEY_1, {}, false},
      {OAPI_KEY_N, {}, false},
      {OAPI_KEY_1, {OAPI_KEY_LSHIFT}, true},
      {OAPI_KEY_N, {OAPI_KEY_RSHIFT}, true},
      {OAPI_KEY_8, {OAPI_KEY_LCONTROL, OAPI_KEY_LSHIFT}, true},
      {OAPI_KEY_N, {OAPI_KEY_RCONTROL, OAPI_KEY_RSHIFT}, true},
      {OAPI_KEY_2, {OAPI_KEY_LCONTROL}, false},
      {OAPI_KEY_F1, {OAPI_KEY_LCONTROL}, true},
      {OAPI_KEY_W, {OAPI_KEY_LCONTROL}, true},
      {OAPI_KEY_9, {OAPI_KEY_LCONTROL}, true},
  };
  for (const Case &c : cases) EXPECT_EQ(Press(*world_, c.key, c.held, c.down), 0) << c.key;
  EXPECT_EQ(C().nav_beacons_on, 0);
  EXPECT_EQ(C().cabin_night, 0);
  EXPECT_EQ(C().cockpit_view, 0);
  EXPECT_EQ(world_->cockpit().camera.attach_calls, 0);
}

// In the virtual cockpit N steps forward through the five views and Ctrl+N back; a view out of range
// restarts from view 0 (N) or view 3 (Ctrl+N).
TEST_F(CrewKeys, CockpitViewsStepRoundInTheVirtualCockpit) {
  world_->SetCockpitMode(COCKPIT_VIRTUAL);
  std::vector<int> forward, back;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(Press(*world_, OAPI_KEY_N), 1);
    forward.push_back(C().cockpit_view);
  }
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(Press(*world_, OAPI_KEY_N, {OAPI_KEY_LCONTROL}), 1);
    back.push_back(C().cockpit_view);
  }
  EXPECT_EQ(forward, (std::vector<int>{1, 2, 3, 4, 0}));
  EXPECT_EQ(back, (std::vector<int>{4, 3, 2, 1, 0}));
  EXPECT_EQ(world_->cockpit().camera.attach_calls, 10);

  Inspect(*v_).set_cockpit_view(7);
  Press(*world_, OAPI_KEY_N);
  EXPECT_EQ(C().cockpit_view, 0);
  Inspect(*v_).set_cockpit_view(-1);
  Press(*world_, OAPI_KEY_N, {OAPI_KEY_LCONTROL});
  EXPECT_EQ(C().cockpit_view, 3);

  // From view 4, N reaches view 0 and puts the camera at its eye point.
  Inspect(*v_).set_cockpit_view(4);
  Press(*world_, OAPI_KEY_N);
  EXPECT_EQ(C().cockpit_view, 0);
  EXPECT_NEAR(v_->Camera().offset.x, -0.273, 1e-12);
  EXPECT_NEAR(v_->Camera().offset.y, 0.879, 1e-12);
  EXPECT_NEAR(v_->Camera().offset.z, 1.815, 1e-12);

  // In the 2-D panel the keys are consumed and the view stays.
  world_->SetCockpitMode(COCKPIT_PANELS);
  EXPECT_EQ(Press(*world_, OAPI_KEY_N), 1);
  EXPECT_EQ(Press(*world_, OAPI_KEY_N, {OAPI_KEY_LCONTROL}), 1);
  EXPECT_EQ(C().cockpit_view, 0);
}

}  // namespace
