// Ground contact of the touchdown-vertex model: spring-damper points with friction,
// the surface-contact test and the test that turns a resting vessel into a landed one.
#pragma once

#include <OrbiterAPI.h>

#include <vector>

#include "sim/physics/earth.h"
#include "sim/physics/loads.h"
#include "sim/physics/rigid_body.h"

namespace sim::phys {

inline constexpr double kMaxDepth = 1.0;            // deeper penetration adds no force [m]
inline constexpr double kFrictionDepth = 0.1;       // depth of the largest friction force [m]
inline constexpr double kFrictionFullSpeed = 10.0;  // friction reaches its full value here [m/s]
inline constexpr double kMaxContactTurn = 10.0 * 3.14159265358979323846 / 180.0;  // per step [rad]
inline constexpr double kLandedStillTime = 5.0;                                   // [s]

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

struct ContactResult {
  Loads loads;
  int points_in_contact = 0;
};

// Contact loads (vessel frame) of all touchdown points for state `s`, over a step
// (or substep) of length `h` [s], which bounds the friction and the torque.
ContactResult TouchdownLoads(const std::vector<TOUCHDOWNVTX> &pts, const RigidState &s, const MassProps &mp, double h,
                             const Surface &surface = {});

// Altitude of the vessel origin above the terrain [m].
double SurfaceAltitude(const RigidState &s, const Surface &surface = {});

// GroundContact(): some touchdown point (hull points too) lies below the local tangent
// plane; only looked at below 2·size of altitude.
bool SurfaceContact(const std::vector<TOUCHDOWNVTX> &pts, const RigidState &s, double size,
                    const Surface &surface = {});

// Substeps that keep the stiffest contact mode of the points well resolved at step
// `dt` (1 when no point is near the ground).
int ContactSubsteps(const std::vector<TOUCHDOWNVTX> &pts, const RigidState &s, const MassProps &mp, double dt,
                    const Surface &surface = {});

// The landed test: a vessel in surface contact, with no thrust and no other applied
// force, that moves less than 1e-4 (m²/s and rad/s) relative to the planet for 5 s.
class LandedTest {
 public:
  // Returns true once the vessel counts as landed. `planet_pos` and `planet_rot`: the
  // pose in the planet-local frame after the step.
  bool Update(bool contact, bool forced, const VECTOR3 &planet_pos, const MATRIX3 &planet_rot, double dt);
  void Reset();
  double StillTime() const { return still_time_; }

 private:
  bool have_prev_ = false;
  VECTOR3 prev_pos_ = {{0, 0, 0}};
  MATRIX3 prev_rot_ = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  double still_time_ = 0;  // [s]
};

}  // namespace sim::phys
