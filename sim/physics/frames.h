// Frames and rotations of the simulator's left-handed world: Euler angles, vessel,
// planet-local and local horizon frames, attitude angles and air-relative velocity.
//
// R maps vessel-local to global (r_glob = R r_loc + P). Angular velocity ω is given
// in the vessel frame, and a body point at r moves with cross(r, ω).
#pragma once

#include <OrbiterAPI.h>

#include "sim/physics/planet.h"

namespace sim::phys {

MATRIX3 Transpose(const MATRIX3 &m);

// R = Rx(α)·Ry(β)·Rz(γ) for arot = (α, β, γ) [rad].
MATRIX3 EulerToMatrix(const VECTOR3 &arot);
// (α, β, γ) = (atan2(R23, R33), -asin(R13), atan2(R12, R11)) [rad].
VECTOR3 MatrixToEuler(const MATRIX3 &r);

// The nearest rotation matrix (symmetric re-orthonormalisation), for a matrix that
// has drifted slightly from orthonormal.
MATRIX3 Orthonormalise(const MATRIX3 &m);

// Largest |(M^T M - I)_ij|: how far a matrix is from a rotation.
double OrthonormalityError(const MATRIX3 &m);

// The vessel's own transforms.
inline VECTOR3 GlobalRot(const MATRIX3 &r, const VECTOR3 &v) { return mul(r, v); }
inline VECTOR3 Local2Global(const MATRIX3 &r, const VECTOR3 &pos, const VECTOR3 &v) { return mul(r, v) + pos; }
inline VECTOR3 Global2Local(const MATRIX3 &r, const VECTOR3 &pos, const VECTOR3 &g) { return tmul(r, g - pos); }
// Vessel-local point relative to the body centre, on global axes (no planet rotation).
inline VECTOR3 Local2Rel(const MATRIX3 &r, const VECTOR3 &pos, const VECTOR3 &body_pos, const VECTOR3 &v) {
  return mul(r, v) + pos - body_pos;
}

// Spherical position in the planet-local frame: longitude east-positive from +x
// toward +z, latitude toward +y (north) [rad], radius [m].
struct Geo {
  double lng = 0;  // [rad]
  double lat = 0;  // [rad]
  double rad = 0;  // [m]
};
Geo PlanetLocalToGeo(const VECTOR3 &p);
VECTOR3 GeoToPlanetLocal(const Geo &g);

// L2H: planet-local -> local horizon. Rows east, up, north, so horizon x = east,
// y = up, z = north.
MATRIX3 HorizonMatrix(double lng, double lat);

// HorizonRot(v) = L2H·Rpᵀ·R·v and its inverse Rᵀ·Rp·L2Hᵀ·h.
VECTOR3 HorizonRot(const MATRIX3 &l2h, const MATRIX3 &rp, const MATRIX3 &r, const VECTOR3 &v);
VECTOR3 HorizonInvRot(const MATRIX3 &l2h, const MATRIX3 &rp, const MATRIX3 &r, const VECTOR3 &h);

// The largest horizontal component of a unit nose that still counts as pointing straight up or down.
inline constexpr double kVerticalNose = 1e-4;

// Pitch, bank and heading [rad] of a vessel with rotation R at `rel_pos` (position
// relative to the planet centre, global axes) over a planet with rotation Rp. The heading is the nose's,
// or the belly's (-y) when neither horizontal component of the nose is above kVerticalNose, as the
// simulator's surface parameters and its landed test take it.
struct AttitudeAngles {
  double pitch = 0;    // asin(u_z), u = radial up in the vessel frame
  double bank = 0;     // atan2(u_x, u_y)
  double heading = 0;  // [0, 2π), 0 = north, π/2 = east
};
AttitudeAngles Attitude(const MATRIX3 &r, const MATRIX3 &rp, const VECTOR3 &rel_pos);

// Air-relative velocity [m/s] of a vessel in a rigidly co-rotating atmosphere, in
// each frame of GetAirspeedVector.
struct Airspeed {
  VECTOR3 global;   // on global axes
  VECTOR3 local;    // vessel frame
  VECTOR3 planet;   // planet-local frame
  VECTOR3 horizon;  // local horizon frame
};
// `rel_pos`, `rel_vel`: the vessel's position and velocity relative to the planet
// (global axes); `wind` (global axes) is added to the air's own motion.
Airspeed AirspeedVectors(const MATRIX3 &r, const PlanetPose &planet, const VECTOR3 &rel_pos, const VECTOR3 &rel_vel,
                         const VECTOR3 &wind = {{0, 0, 0}});

// Angle of attack atan2(-v_y, v_z) and sideslip atan2(-v_x, v_z) of the vessel-frame
// airspeed `v` [rad]; 0 for v == 0.
double AngleOfAttack(const VECTOR3 &v);
double SlipAngle(const VECTOR3 &v);

}  // namespace sim::phys
