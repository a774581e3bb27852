// Shared by the World-level flight tests: root folders with class files of the tests' own, the built root
// folder with its log kept out of the way, vessel statuses, and reference values computed here from the
// textbook formulas, not from the simulator's code.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "sim/vessel/vessel.h"
#include "sim/world/world.h"
#include "tests/sim/core_test_support.h"

namespace flighttest {

// Earth as the simulator's configuration gives it.
constexpr double kGM = 6.67259e-11 * 5.973698968e24;                   // [m^3/s^2] G·M
constexpr double kRadius = 6371010.0;                                  // [m] mean radius
constexpr double kSiderealDay = 86164.10132;                           // [s]
constexpr double kOmegaEarth = 6.28318530717958647693 / kSiderealDay;  // [rad/s]

// The built root folder (the capsule module, the shipped class files), with the simulator log in a file of
// this process's own.
inline sim::WorldConfig BuiltRoot() {
  sim::WorldConfig c;
  c.root = KQ2_ROOT_DIR;
  c.log_file = std::filesystem::temp_directory_path() / ("kq2_flight_" + std::to_string(getpid()) + ".log");
  return c;
}

inline VESSELSTATUS Free(const VECTOR3 &pos, const VECTOR3 &vel, const VECTOR3 &arot = _V(0, 0, 0),
                         const VECTOR3 &vrot = _V(0, 0, 0)) {
  VESSELSTATUS vs = {};
  vs.rpos = pos;
  vs.rvel = vel;
  vs.arot = arot;
  vs.vrot = vrot;
  return vs;
}

// So far from the Earth that gravity hardly changes over a test: 4e-4 m/s^2, and its gradient moves two
// points 100 m apart by less than 1e-7 m/s^2 against each other.
inline VECTOR3 DeepSpace() { return _V(1e9, 0, 0); }

inline double CircularSpeed(double r) { return std::sqrt(kGM / r); }

inline void ExpectVecNear(const VECTOR3 &actual, const VECTOR3 &expected, double tol, const char *what = "") {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

// An Earth that turns about the global +y axis (no obliquity, no precession, its prime meridian on +x at
// MJD 51544.5), for tests whose geometry is simplest with the pole straight up that axis.
inline void EarthAboutY(coretest::TempRoot &root) { root.Write("Config/Earth.cfg", "SidRotPeriod = 86164.10132\n"); }

// Velocity of the ground, and of the air turning with it, at the global position `pos` now [m/s].
inline VECTOR3 GroundVelocity(const sim::VesselHost &w, const VECTOR3 &pos) {
  return sim::phys::SurfaceVelocity(w.Planet().Pose(w.SimTime()), pos);
}

// Global position of a vessel-frame point.
inline VECTOR3 GlobalPoint(const ::Vessel &v, const VECTOR3 &local) { return mul(v.State().R, local) + v.State().rpos; }

}  // namespace flighttest
