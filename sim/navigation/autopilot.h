// Room navigation/: the simulator's navigation computer and the pilot's throttle, as the real core flies them
// (docs/navigation.md); it uses nothing else of sim/. Pure functions of a vessel's state: the vessel room applies
// what they ask for to its thruster groups.
#pragma once

#include <OrbiterAPI.h>

namespace sim::nav {

// NAVBIT_* of the modes, as the SDK numbers them: bit (mode - 1).
constexpr int Bit(int mode) { return 1 << (mode - 1); }
constexpr int kRotationModes = Bit(NAVMODE_PROGRADE) | Bit(NAVMODE_RETROGRADE) | Bit(NAVMODE_NORMAL) |
                               Bit(NAVMODE_ANTINORMAL);

// What a vessel's attitude modes read, all from the state at the step's start.
struct AttitudeInput {
  VECTOR3 omega = {{0, 0, 0}};     // [rad/s] vessel frame
  VECTOR3 pmi = {{1, 1, 1}};       // [m^2] per unit mass, the vessel's own
  VECTOR3 full_pmi = {{1, 1, 1}};  // [m^2] per unit mass, of the structure it is docked in (else its own)
  double mass = 1;                 // [kg] the vessel's own
  // [N m] |sum of cross(dir * max thrust, pos)| of each rotation group, THGROUP_ATT_PITCHUP .. BANKRIGHT: the
  // figure the host keeps when a group is made.
  double max_moment[6] = {};
  MATRIX3 rot = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};  // vessel to global
  VECTOR3 pos = {{0, 0, 0}};                    // [m] from the planet's centre, global frame
  VECTOR3 vel = {{0, 0, 0}};                    // [m/s] against the planet's centre, global frame
  double dt = 0.02;                             // [s] the step
};

// One change of a rotation group's single-step level; the host applies them in this order, each to what the
// ones before left (a set replaces whatever the module or the pilot's keys had put there this step).
struct GroupOverride {
  int group = 0;  // 0 .. 5: THGROUP_ATT_PITCHUP + group
  bool set = false;
  double level = 0;
};

struct AttitudeCommands {
  GroupOverride ops[9];
  int count = 0;
  bool killrot_done = false;  // the rotation is below the host's limit: kill rotation switches itself off
  void Add(int group, bool set, double level) { ops[count++] = {group, set, level}; }
};

// The vessel's pitch and bank against the local horizon [rad], as the host's surface data give them.
struct Horizon {
  double pitch = 0, bank = 0;
};
Horizon HorizonAngles(const MATRIX3 &rot, const VECTOR3 &pos);

// The single-step levels the active attitude modes of `navbits` ask for in this step.
AttitudeCommands SteerAttitude(int navbits, const AttitudeInput &in);

// Hold altitude: the hover engines chase a climb rate that brings the vessel back to the altitude it had when
// the mode came on, changing their level by at most the step's length (in level per second).
struct HoverHold {
  double altitude = 0;      // [m] above the mean radius, to hold
  double last_vspeed = 0;   // [m/s] the vertical speed of the last step of the hold
  double last_time = 0;     // [s] the simulation time of the last step of the hold
};
// The change of the hover group's level for the step that ends at `simt1`, from the vessel's altitude above the
// mean radius and vertical speed; `max_accel` [m/s^2] is the hover group's maximum thrust over the mass.
double HoverHoldStep(HoverHold &hold, double simt1, double altitude, double vspeed, double max_accel);

// The host's main/retro throttle (Ctrl+Numpad+ and Ctrl+Numpad-): a rise first takes the retro engines down (and
// the main engines to zero), a fall first takes the main engines down (and the retro engines to zero).
struct MainRetro {
  double main = 0, retro = 0;
};
MainRetro IncMainRetro(MainRetro now, double dlevel);
// [1/s] how fast the throttle keys move the main, retro and hover levels while they are held.
constexpr double kThrottleRate = 0.2;

}  // namespace sim::nav
