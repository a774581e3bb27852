// Ground contact of the touchdown-vertex model: spring-damper points with friction,
// the surface-contact test and the test that turns a resting vessel into a landed one.
#pragma once

#include <OrbiterAPI.h>

#include <array>
#include <vector>

#include "sim/physics/earth.h"
#include "sim/physics/loads.h"
#include "sim/physics/rigid_body.h"

namespace sim::phys {

inline constexpr double kMaxDepth = 1.0;            // deeper penetration adds no force [m]
inline constexpr double kFrictionDepth = 0.1;       // depth of the largest friction force [m]
inline constexpr double kFrictionFullSpeed = 10.0;  // friction reaches its full value here [m/s]
inline constexpr double kMaxContactTurn = 10.0 * 3.14159265358979323846 / 180.0;  // per substep [rad]
inline constexpr double kLandedStillTime = 5.0;                                   // [s]
inline constexpr double kContactCeiling = 10e3;  // no contact this far above the terrain [m]

struct Surface {
  double radius = kEarthRadius;  // planet radius [m]
  double elevation = 0.0;        // terrain elevation above it [m]
  // The ground's angular velocity, global axes [rad/s]; Earth's at J2000 unless the date's is given.
  VECTOR3 spin = kEarthAtJ2000.spin;
};

// Axes of the touchdown points 0..2 in the vessel frame.
struct TouchdownFrame {
  VECTOR3 normal = {{0, 1, 0}};        // unit cross(p0 - (p1+p2)/2, p2 - p1): up when resting
  VECTOR3 longitudinal = {{0, 0, 1}};  // unit p0 - (p1+p2)/2
  double height = 0;                   // distance of the origin above the plane of 0..2 [m]
};
// Needs at least 3 points; the default frame otherwise.
TouchdownFrame MakeTouchdownFrame(const std::vector<TOUCHDOWNVTX> &pts);

// Vessel -> horizon rotation of a vessel resting on its points 0..2 with its
// longitudinal axis pointing along `heading` (0 = north, π/2 = east) [rad].
MATRIX3 RestingHorizonRotation(const TouchdownFrame &frame, double heading);

// The SetTouchdownPoints(p1, p2, p3) form: k = 20·m_empty (1e6 for the default
// 1000 kg), c = 0.1 k, mu = 0.5, mu_lng = 0.1.
std::vector<TOUCHDOWNVTX> TouchdownFromThreePoints(const VECTOR3 &p1, const VECTOR3 &p2, const VECTOR3 &p3,
                                                   double empty_mass);

// A class file's TouchdownPoints, and the points of a vessel that never defines any: a fixed stiffness and
// damping whatever the mass, mu = 0.5, mu_lng = 0.1.
inline constexpr double kClassFileStiffness = 1e6;  // [N/m]
inline constexpr double kClassFileDamping = 1e5;    // [N s/m]
std::array<TOUCHDOWNVTX, 3> ClassFileTouchdown(const VECTOR3 &p1, const VECTOR3 &p2, const VECTOR3 &p3);
std::array<TOUCHDOWNVTX, 3> DefaultTouchdown();

struct ContactResult {
  Loads loads;
  int points_in_contact = 0;
};

// Contact loads (vessel frame) of all touchdown points for state `s` over a substep of length `h` [s], which
// bounds the friction and the torque. Nothing above 2·`size` of altitude.
ContactResult TouchdownLoads(const std::vector<TOUCHDOWNVTX> &pts, const RigidState &s, const MassProps &mp, double h,
                             double size, const Surface &surface = {});

// Some touchdown point lies below the ground (looked at below 2·`size` of altitude only).
bool AnyPointBelowGround(const std::vector<TOUCHDOWNVTX> &pts, const RigidState &s, double size,
                         const Surface &surface = {});

// Altitude of the vessel origin above the terrain [m].
double SurfaceAltitude(const RigidState &s, const Surface &surface = {});

// GroundContact(): some touchdown point (hull points too) lies below the local tangent
// plane; only looked at below 2·size of altitude.
bool SurfaceContact(const std::vector<TOUCHDOWNVTX> &pts, const RigidState &s, double size,
                    const Surface &surface = {});

// The landed test, run after every step of a top-level vessel. It starts when the vessel is in contact with no
// thrust, sampling its planet-local position and its global attitude; each sample at least 0.1 s after the
// start is compared with the previous one, the change divided by the time since the start. A change above
// 1e-4 (m²/s, or rad/s of the angle between the quaternions' vector parts) starts the timer again; 5 s without
// one and the vessel is landed. The angle measure is blind to turns about the attitude's own axis and sees the
// planet's spin, as the simulator's own test does.
class LandedTest {
 public:
  // Returns true once the vessel counts as landed. `t0`: the time at the step's start [s]; `planet_pos`: the
  // origin in the planet-local frame after the step; `global_rot`: the attitude after the step.
  bool Update(bool contact, bool forced, double t0, const VECTOR3 &planet_pos, const MATRIX3 &global_rot);
  void Reset() { testing_ = false; }
  bool Testing() const { return testing_; }
  double Since() const { return t_start_; }  // [s] start of the quiet time

 private:
  bool testing_ = false;
  double t_start_ = 0;              // [s]
  VECTOR3 pos_ = {{0, 0, 0}};       // [m] planet-local, last sample
  VECTOR3 quat_vec_ = {{0, 0, 0}};  // vector part of the attitude quaternion, last sample
};

// The vector part of the unit quaternion of rotation `r`, with the quaternion's scalar part kept ≥ 0.
VECTOR3 QuaternionVector(const MATRIX3 &r);

}  // namespace sim::phys
