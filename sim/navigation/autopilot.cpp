#include "sim/navigation/autopilot.h"

#include <algorithm>
#include <cmath>

namespace sim::nav {

namespace {

// The rotation groups in the SDK's order, counted from THGROUP_ATT_PITCHUP.
enum { kPitchUp, kPitchDown, kYawLeft, kYawRight, kBankLeft, kBankRight };

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180;
// Kill rotation ends below this turn rate [rad/s].
constexpr double kKillrotDone = 1e-5;
// The turn modes: the fastest turn they command [rad/s], and the angle from the target inside which they slow
// down [rad].
constexpr double kTurnRateMax = 5.0 * kRad;
constexpr double kSlowDownAngle = 20.0 * kRad;
constexpr double kTurnGain = kTurnRateMax / kSlowDownAngle;  // [1/s]

double SafeAsin(double s) { return std::asin(std::clamp(s, -1.0, 1.0)); }

// Kill rotation on one axis: the moment that would stop the turn within one step, gyroscopic coupling included,
// as a fraction of ten times the group's figure, at most a whole level. A group that turns nothing is left
// alone (the quotient would be no number).
void KillAxis(AttitudeCommands &c, double moment, double limit_neg, double limit_pos, int group_neg, int group_pos) {
  const double limit = moment <= 0 ? limit_neg : limit_pos;
  if (!(limit > 0)) return;
  double level = moment / (10 * limit);
  if (moment <= 0) {
    level = std::max(level, -1.0);
    c.Add(group_neg, false, -level);
  } else {
    level = std::min(level, 1.0);
    c.Add(group_pos, false, level);
  }
}

void KillRotation(AttitudeCommands &c, const AttitudeInput &in) {
  const VECTOR3 &w = in.omega, &I = in.full_pmi;
  const double mx = (-w.x * I.x / in.dt + (I.z - I.y) * w.y * w.z) * in.mass;
  KillAxis(c, mx, in.max_moment[kPitchDown], in.max_moment[kPitchUp], kPitchDown, kPitchUp);
  const double my = (-w.y * I.y / in.dt + (I.x - I.z) * w.z * w.x) * in.mass;
  KillAxis(c, my, in.max_moment[kYawRight], in.max_moment[kYawLeft], kYawRight, kYawLeft);
  // The host divides the roll by the opposite group's figure to the one it fires (bank right's for bank left).
  const double mz = (-w.z * I.z / in.dt + (I.y - I.x) * w.x * w.y) * in.mass;
  KillAxis(c, mz, in.max_moment[kBankRight], in.max_moment[kBankLeft], kBankLeft, kBankRight);
  c.killrot_done = length(w) < kKillrotDone;
}

}  // namespace

Horizon HorizonAngles(const MATRIX3 &rot, const VECTOR3 &pos) {
  Horizon h;
  const double r = length(pos);
  if (!(r > 0)) return h;
  const VECTOR3 up = tmul(rot, pos) / r;  // away from the planet, vessel frame
  h.pitch = SafeAsin(up.z);
  if (std::fabs(up.x) > 1e-4 || std::fabs(up.y) > 1e-4) h.bank = std::atan2(up.x, up.y);
  return h;
}

AttitudeCommands SteerAttitude(int navbits, const AttitudeInput &in) {
  AttitudeCommands c;
  if (navbits & Bit(NAVMODE_KILLROT)) KillRotation(c, in);
  if (navbits & Bit(NAVMODE_HLEVEL)) {
    const Horizon h = HorizonAngles(in.rot, in.pos);
    const double inv_dt = 1 / in.dt;
    // Pitch: a nose above the horizon (pitch > 0) is brought down with the pitch-down group's figure.
    {
      const double amax = in.max_moment[h.pitch >= 0 ? kPitchDown : kPitchUp] / (in.pmi.x * in.mass);
      if (amax > 0) {
        const double target = h.pitch >= 0 ? -std::sqrt(0.04 * h.pitch * amax) : std::sqrt(-0.04 * h.pitch * amax);
        const double dth = (target - in.omega.x) * inv_dt / amax * 0.2;
        if (dth >= 0) c.Add(kPitchUp, false, std::min(dth, 0.8));
        else c.Add(kPitchDown, false, std::min(-dth, 0.8));
      }
    }
    {
      const double amax = in.max_moment[h.bank >= 0 ? kBankRight : kBankLeft] / (in.pmi.z * in.mass);
      if (amax > 0) {
        const double target = h.bank >= 0 ? std::sqrt(0.04 * h.bank * amax) : -std::sqrt(-0.04 * h.bank * amax);
        const double dth = (target - in.omega.z) * inv_dt / amax * 0.2;
        if (dth >= 0) c.Add(kBankRight, false, std::min(dth, 0.8));
        else c.Add(kBankLeft, false, std::min(-dth, 0.8));
      }
    }
  }
  if (navbits & kRotationModes) {
    VECTOR3 target;
    if (navbits & (Bit(NAVMODE_PROGRADE) | Bit(NAVMODE_RETROGRADE))) {
      target = tmul(in.rot, in.vel);
      if (navbits & Bit(NAVMODE_RETROGRADE)) target = -target;
    } else {
      // The SDK's frames are left-handed: velocity × position is the orbit's normal.
      target = tmul(in.rot, crossp(in.vel, in.pos));
      if (navbits & Bit(NAVMODE_ANTINORMAL)) target = -target;
    }
    const double len = length(target), r = length(in.pos);
    if (len > 0 && r > 0) {
      target = target / len;
      // Each axis: a turn rate towards the target that grows with the angle left up to the largest, reached
      // within one step, at most 0.4 of a level; a set, so that it replaces what the step had on that group.
      auto axis = [&](double want, double rate, int group_for_pos, int group_for_neg, double inertia, int fire_pos,
                      int fire_neg) {
        double need = want >= 0 ? (std::min(want, kTurnRateMax) - rate) : (std::max(want, -kTurnRateMax) - rate);
        const double figure = in.max_moment[want >= 0 ? group_for_pos : group_for_neg];
        if (!(figure > 0)) return;
        need = need / figure * (inertia * in.mass / in.dt);
        if (need >= 0) c.Add(fire_pos, true, std::min(need, 0.4));
        else c.Add(fire_neg, true, std::min(-need, 0.4));
      };
      axis(kTurnGain * SafeAsin(target.y), in.omega.x, kPitchDown, kPitchUp, in.pmi.x, kPitchUp, kPitchDown);
      axis(-kTurnGain * std::atan2(target.x, target.z), in.omega.y, kYawRight, kYawLeft, in.pmi.y, kYawLeft,
           kYawRight);
      // Roll: the vessel's +y is brought square to the radius, so that it ends on the orbit's plane normal.
      const VECTOR3 up = tmul(in.rot, in.pos) / r;
      const bool forward = navbits & (Bit(NAVMODE_PROGRADE) | Bit(NAVMODE_NORMAL));
      axis((forward ? -kTurnGain : kTurnGain) * SafeAsin(up.y), in.omega.z, kBankRight, kBankLeft, in.pmi.z,
           kBankRight, kBankLeft);
    }
  }
  return c;
}

double HoverHoldStep(HoverHold &hold, double simt1, double altitude, double vspeed, double max_accel) {
  constexpr double kClimbMax = 20;  // [m/s] the fastest climb or sink it asks for
  const double dt = simt1 - hold.last_time;
  if (dt == 0) return 0;
  hold.last_time = simt1;
  const double off = altitude - hold.altitude;
  const double accel = (vspeed - hold.last_vspeed) / dt;
  hold.last_vspeed = vspeed;
  double climb = -0.1 * off;
  if (std::fabs(climb) > kClimbMax) climb = off >= 0 ? -kClimbMax : kClimbMax;
  // The acceleration that reaches that climb rate within a second, against the one the vessel has now.
  const double change = (climb - vspeed) - accel;
  if (!(max_accel > 0)) return 0;
  return std::clamp(change / max_accel, -dt, dt);
}

MainRetro IncMainRetro(MainRetro now, double dlevel) {
  if (dlevel > 0) {
    if (now.retro != 0) return {0, std::max(now.retro - dlevel, 0.0)};
    return {std::min(now.main + dlevel, 1.0), now.retro};
  }
  if (now.main != 0) return {std::max(now.main + dlevel, 0.0), 0};
  return {now.main, std::min(now.retro - dlevel, 1.0)};
}

}  // namespace sim::nav
