// A planet's rotation in the global frame (ecliptic and equinox of J2000, left-handed: x to the vernal
// equinox, y to the ecliptic north pole): the axis tilted by the obliquity and turned by the node of the
// equator, which precesses, and the spin about that axis from the date. Planet-local -> global is
// r_glob = Rp·r_loc + P_planet, with Rp = A·Ry(θ) and A = Ry(L)·Rx(-ε) (Rx, Ry as in frames.h's Euler
// convention).
#pragma once

#include <OrbiterAPI.h>

#include <cmath>
#include <vector>

namespace sim::phys {

// The rotation items of a body's configuration file, in its units, with the values an absent item takes.
struct RotationElements {
  double sid_rot_period = 1e100;    // SidRotPeriod: sidereal rotation period [s]; the default turns not at all
  double sid_rot_offset = 0;        // SidRotOffset: spin angle at MJD 51544.5 [rad]
  double obliquity = 0;             // Obliquity of the axis against the ecliptic pole [rad]
  double lan = 0;                   // LAN: longitude of the equator's ascending node at LAN_MJD [rad]
  double lan_mjd = 51544.5;         // LAN_MJD [days]
  double precession_period = 0;     // PrecessionPeriod [days]; 0: no precession, < 0: the node regresses
  double precession_obliquity = 0;  // PrecessionObliquity: tilt of the precession axis [rad]
  double precession_lan = 0;        // PrecessionLAN: node of the precession axis [rad]
};

// Earth's values.
inline constexpr RotationElements kEarthRotation = {86164.10132, 4.88948754, 0.4090928023, 0, 51544.5, -9413040.4,
                                                    0,           0};

// The planet's pose at one moment.
struct PlanetPose {
  MATRIX3 rp = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};  // planet-local -> global
  VECTOR3 spin = {{0, 0, 0}};                  // angular velocity of the spin, global axes [rad/s]
};

// Velocity [m/s] of the planet-fixed point (and of the co-rotating air) at `rel_pos` (relative to the planet
// centre, global axes): cross(rel_pos, spin), which points east.
inline VECTOR3 SurfaceVelocity(const PlanetPose &p, const VECTOR3 &rel_pos) { return crossp(rel_pos, p.spin); }

// The rotation of one planet over a simulation whose simulation time 0 falls on `mjd0`. Like the simulator,
// it fixes the spin angle at time 0 from the date and adds the turn since, so that the angle keeps full
// precision however far the date is from the elements' epoch.
class PlanetRotation {
 public:
  PlanetRotation() : PlanetRotation(kEarthRotation, 51544.5) {}
  PlanetRotation(const RotationElements &e, double mjd0);

  const RotationElements &Elements() const { return e_; }
  double Mjd0() const { return mjd0_; }  // [days]

  // At simulation time `simt` [s]:
  double SpinAngle(double simt) const;  // θ, in [0, 2π)
  double Node(double simt) const;       // L, the node of the equator [rad]
  MATRIX3 Axis(double simt) const;      // A: the equator's frame, without the spin
  MATRIX3 Rotation(double simt) const;  // Rp = A·Ry(θ)
  VECTOR3 Pole(double simt) const;      // the north pole, global axes (unit)
  PlanetPose Pose(double simt) const;

  double Rate() const { return rate_; }  // [rad/s] of the spin

 private:
  struct AxisAngles {
    MATRIX3 a;             // A
    double theta_off = 0;  // the part of the spin the axis' own turn brings [rad]
  };
  AxisAngles AxisAt(double simt) const;
  double Spin(double simt, const AxisAngles &ax) const;

  RotationElements e_;
  MATRIX3 tilt_;              // Rx(-ε)
  double cos_obliquity_ = 1;  // cos ε
  double mjd0_ = 51544.5;     // [days] at simulation time 0
  double rate_ = 0;           // [rad/s]
  double theta0_ = 0;         // [rad] θ at time 0 before the node's correction, in [0, 2π)
  double node0_ = 0;          // [rad] L at time 0
  double node_rate_ = 0;      // [rad/s]
  // The poses of the last two times asked for: a frame asks for its start's and its end's in turns.
  mutable double cached_time_[2] = {NAN, NAN};  // [s]
  mutable PlanetPose cached_[2];
  mutable int cached_next_ = 0;  // the entry the next new time replaces
};

// A vessel at rest on level ground, as the simulator places one landed: nose toward `heading` (0 = north,
// π/2 = east) [rad], its three primary touchdown points (the first three of `pts`) pressed in by its weight
// `weight` [N] as three springs carrying a rigid plane would be, and then tilted so that the plane of the
// pressed points is level.
struct RestPose {
  MATRIX3 horizon_rot = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};  // vessel -> local horizon (x east, y up, z north)
  double height = 0;                                    // of the origin over the ground [m]
};
RestPose RestOnPoints(const std::vector<TOUCHDOWNVTX> &pts, double weight, double heading);

}  // namespace sim::phys
