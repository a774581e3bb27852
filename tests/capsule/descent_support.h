// Shared by the descent tests: putting a capsule at a chosen altitude, attitude and airspeed, keys with
// modifiers, and the short flights that take a capsule into a given phase of its descent.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

#include "tests/capsule/capsule_test_support.h"

namespace kq2test {

// Velocity of the ground and of the co-rotating air at `rel_pos` (global axes) now [m/s].
inline VECTOR3 GroundVelocity(const sim::VesselHost &w, const VECTOR3 &rel_pos) {
  return sim::phys::SurfaceVelocity(w.Planet().Pose(w.SimTime()), rel_pos);
}

// Nose (+z) straight up at a point on the global +x axis: local z -> global x, x -> y, y -> z.
inline MATRIX3 NoseUp() { return _M(0, 0, 1, 1, 0, 0, 0, 1, 0); }

// AROT -> R as the host conventions give it: R = Rx(a) Ry(b) Rz(g).
inline MATRIX3 EulerRotation(double a, double b, double g) {
  const MATRIX3 rx = _M(1, 0, 0, 0, cos(a), sin(a), 0, -sin(a), cos(a));
  const MATRIX3 ry = _M(cos(b), 0, -sin(b), 0, 1, 0, sin(b), 0, cos(b));
  const MATRIX3 rz = _M(cos(g), sin(g), 0, -sin(g), cos(g), 0, 0, 0, 1);
  return mul(mul(rx, ry), rz);
}

inline VECTOR3 Column(const MATRIX3 &m, int i) {
  return i == 0 ? _V(m.m11, m.m21, m.m31) : i == 1 ? _V(m.m12, m.m22, m.m32) : _V(m.m13, m.m23, m.m33);
}

// The vessel at `altitude` above the mean radius on the global +x axis, moving with the co-rotating air plus
// `airspeed` (global axes). Every step of a test that pins the altitude puts the vessel back here.
inline void Place(::Vessel &v, double altitude, const VECTOR3 &airspeed = _V(0, 0, 0), const MATRIX3 &R = NoseUp(),
                  const VECTOR3 &omega = _V(0, 0, 0)) {
  sim::FlightState &s = v.MutableState();
  const double r = v.world().EarthBody().radius + altitude;
  s.rpos = _V(r, 0, 0);
  s.rvel = GroundVelocity(v.world(), s.rpos) + airspeed;
  s.R = R;
  s.omega = omega;
  s.status = 0;
}

// A buffered key with the given keys held.
inline int Press(sim::World &w, DWORD key, std::initializer_list<DWORD> held = {}, bool down = true) {
  char kstate[256] = {};
  for (DWORD k : held) kstate[k] = static_cast<char>(0x80);
  return w.SendKey(key, down, nullptr, kstate);
}

// A world with one capsule, and the steps that take it through its descent at pinned altitudes.
class DescentFixture : public ::testing::Test {
 protected:
  void Start(double dt = 0.02, const std::filesystem::path &root = KQ2_ROOT_DIR, const std::string &name = "KQ2") {
    v_ = nullptr;
    world_.reset();  // one World at a time
    sim::WorldConfig config = Config(root);
    config.dt = dt;
    world_ = std::make_unique<sim::World>(config);
    v_ = &NewCapsule(*world_, name);
  }
  void SetUp() override { Start(); }

  kq2_capsule_inspector::Descent D() const { return Inspect(*v_).descent(); }
  VESSEL *Api() const { return v_->Interface(); }

  // `n` steps with the capsule put back at `altitude` before each.
  void StepAt(double altitude, int n = 1, const VECTOR3 &airspeed = _V(0, 0, 0)) {
    for (int i = 0; i < n; ++i) {
      Place(*v_, altitude, airspeed);
      world_->Step();
    }
  }
  // Key M, then steps until the trunk has gone.
  void JettisonTrunk(double altitude = 400e3) {
    ASSERT_EQ(Press(*world_, OAPI_KEY_M), 1);
    for (int i = 0; i < 1000 && D().trunk_jettisoned == 0; ++i) StepAt(altitude);
    ASSERT_EQ(D().trunk_jettisoned, 1);
  }
  // Armed, the drogue out at 5 km, then cut at 2.9 km: the mains start inflating.
  void ReleaseDrogue() {
    if (D().chutes_armed == 0) {
      ASSERT_EQ(Press(*world_, OAPI_KEY_L), 1);
    }
    for (int i = 0; i < 1000 && D().drogue_state != DROGUE_DEPLOYED; ++i) StepAt(5000);
    StepAt(2900);
    ASSERT_EQ(D().drogue_state, DROGUE_RELEASED);
  }
  void InflateMains(double altitude = 2900) {
    for (int i = 0; i < 10000 && D().main_state != MAIN_INFLATED; ++i) StepAt(altitude);
    ASSERT_EQ(D().main_state, MAIN_INFLATED);
  }
  ::Vessel *Part(const std::string &suffix) const { return world_->Find(v_->Name() + suffix); }

  std::unique_ptr<sim::World> world_;
  ::Vessel *v_ = nullptr;
};

}  // namespace kq2test
