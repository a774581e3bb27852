// The host's navigation computer and the pilot's flight keys on a vessel, any vessel, with a module or without
// (docs/navigation.md): the modes switched as the host switches them, flown in the step on the rotation and
// hover groups, and the keys that switch them, move the throttle and fire the rotation thrusters.
#include <algorithm>

#include "sim/navigation/autopilot.h"
#include "sim/navigation/pilot_keys.h"
#include "sim/vessel/values.h"
#include "sim/vessel/vessel.h"

using sim::nav::Bit;
using sim::nav::PilotKey;

namespace {

// The attitude modes a turn mode or level horizon switches off, one at a time, in the host's order.
constexpr int kFirstAttitudeMode = NAVMODE_KILLROT, kLastAttitudeMode = NAVMODE_ANTINORMAL;

}  // namespace

// --- Switching ---------------------------------------------------------------------------------------------

bool Vessel::ActivateNavmode(int mode) {
  if (mode == 0) {
    for (int m = NAVMODE_KILLROT; m <= NAVMODE_HOLDALT; ++m) DeactivateNavmode(m);
    return true;
  }
  if (mode == NAVMODE_HOLDALT) {
    // Each switch-on takes the altitude of the moment, also when the hold runs already.
    const sim::FlightState &s = State();
    hover_hold_.altitude = SurfaceNow(world_.SimTime()).altitude;
    hover_hold_.last_vspeed = dotp(s.rvel, unit(s.rpos));
    hover_hold_.last_time = world_.SimTime();
    if (!NavmodeActive(mode)) {
      navmodes_ |= Bit(mode);
      if (VESSEL2 *v2 = Interface2()) v2->clbkNavMode(mode, true);
    }
    return true;
  }
  if (mode < kFirstAttitudeMode || mode > kLastAttitudeMode || NavmodeActive(mode)) return false;
  navmodes_ |= Bit(mode);
  for (int m = kFirstAttitudeMode; m <= kLastAttitudeMode; ++m) {
    // Kill rotation leaves level horizon running; the other way round it does not.
    if (m == mode || (mode == NAVMODE_KILLROT && m == NAVMODE_HLEVEL)) continue;
    DeactivateNavmode(m);
  }
  if (VESSEL2 *v2 = Interface2()) v2->clbkNavMode(mode, true);
  return true;
}

bool Vessel::DeactivateNavmode(int mode) {
  if (!NavmodeActive(mode)) return false;
  navmodes_ &= ~Bit(mode);
  if (VESSEL2 *v2 = Interface2()) v2->clbkNavMode(mode, false);
  return true;
}

bool Vessel::ToggleNavmode(int mode) { return NavmodeActive(mode) ? DeactivateNavmode(mode) : ActivateNavmode(mode); }

// --- Flying ------------------------------------------------------------------------------------------------

void Vessel::FlyNavmodes(double simt, double dt) {
  const int modes = navmodes_;
  const sim::FlightState &s = state_;
  if (modes & (Bit(NAVMODE_HOLDALT) - 1)) {
    sim::nav::AttitudeInput in;
    in.omega = s.omega;
    in.pmi = in.full_pmi = phys_.pmi;
    in.mass = GetMass();
    for (int g = 0; g < 6; ++g) {
      const sim::ThrusterGroup *group = GroupOfType(static_cast<THGROUP_TYPE>(THGROUP_ATT_PITCHUP + g));
      in.max_moment[g] = group ? group->max_moment : 0;
    }
    in.rot = s.R;
    in.pos = s.rpos;
    in.vel = s.rvel;
    in.dt = dt;
    const sim::nav::AttitudeCommands c = sim::nav::SteerAttitude(modes, in);
    for (int i = 0; i < c.count; ++i) {
      const auto group = static_cast<THGROUP_TYPE>(THGROUP_ATT_PITCHUP + c.ops[i].group);
      if (c.ops[i].set) {
        SetThrusterGroupOverride(group, c.ops[i].level);
      } else {
        IncThrusterGroupOverride(group, c.ops[i].level);
      }
    }
    if (c.killrot_done) DeactivateNavmode(NAVMODE_KILLROT);
  }
  if ((modes & Bit(NAVMODE_HOLDALT)) && simt + dt > hover_hold_.last_time) {
    const sim::ThrusterGroup *hover = GroupOfType(THGROUP_HOVER);
    if (!hover) return;
    double thrust = 0;  // [N]
    for (const sim::Thruster *t : hover->members) thrust += t->max_thrust;
    const double vspeed = dotp(s.rvel, unit(s.rpos));
    const double change =
        sim::nav::HoverHoldStep(hover_hold_, simt + dt, SurfaceNow(simt).altitude, vspeed, thrust / GetMass());
    for (sim::Thruster *t : hover->members) SetThrusterLevel(*t, t->level_permanent + change);
  }
}

void Vessel::SetThrusterGroupOverride(THGROUP_TYPE thgt, double level) {
  sim::ThrusterGroup *g = GroupOfType(thgt);
  if (!g || !sim::Finite(level)) return;
  for (sim::Thruster *t : g->members) t->level_override = level;
  overrides_set_ = true;
  levels_idle_ = false;
}

void Vessel::IncThrusterGroupOverride(THGROUP_TYPE thgt, double dlevel) {
  sim::ThrusterGroup *g = GroupOfType(thgt);
  if (!g || !sim::Finite(dlevel) || dlevel == 0) return;
  for (sim::Thruster *t : g->members) t->level_override += dlevel;
  overrides_set_ = true;
  levels_idle_ = false;
}

void Vessel::IncMainRetroLevel(double dlevel) {
  const sim::nav::MainRetro now{GetThrusterGroupLevel(THGROUP_MAIN), GetThrusterGroupLevel(THGROUP_RETRO)};
  const sim::nav::MainRetro next = sim::nav::IncMainRetro(now, dlevel);
  SetThrusterGroupLevel(THGROUP_MAIN, next.main);
  SetThrusterGroupLevel(THGROUP_RETRO, next.retro);
}

// --- Keys --------------------------------------------------------------------------------------------------

int Vessel::SendBufferedKey(DWORD key, bool down, char *kstate) {
  static char no_keys[256] = {};
  std::fill(std::begin(no_keys), std::end(no_keys), 0);
  char *keys = kstate ? kstate : no_keys;
  // A code beyond the keyboard's is a module's private one, whose third argument need not be a key state.
  const bool keyboard = key < 256;
  if (VESSEL2 *v2 = Interface2()) {
    const bool ctrl = keyboard && KEYMOD_CONTROL(keys), shift = keyboard && KEYMOD_SHIFT(keys);
    const int used = v2->clbkConsumeBufferedKey(key, down, keys);
    buffered_keys_.push_back({key, down, ctrl, shift, used});
    if (used) return used;
  }
  if (!down || !keyboard) return 0;
  for (int f = static_cast<int>(PilotKey::kHoldAltitude); f <= static_cast<int>(PilotKey::kKillRotation); ++f) {
    const auto k = static_cast<PilotKey>(f);
    if (sim::nav::IsKeyEvent(key, keys, k)) ToggleNavmode(sim::nav::NavmodeOf(k));
  }
  return 0;
}

void Vessel::DirectKeys(char *kstate, double dt) {
  if (VESSEL2 *v2 = Interface2()) {
    if (v2->clbkConsumeDirectKey(kstate)) return;
  }
  using sim::nav::IsHeld;
  const double step = sim::nav::kThrottleRate * dt;
  if (IsHeld(kstate, PilotKey::kIncMainThrust)) IncMainRetroLevel(step);
  if (IsHeld(kstate, PilotKey::kDecMainThrust)) IncMainRetroLevel(-step);
  if (IsHeld(kstate, PilotKey::kKillMainRetro)) {
    SetThrusterGroupLevel(THGROUP_MAIN, 0);
    SetThrusterGroupLevel(THGROUP_RETRO, 0);
  }
  // Full thrust only while held: a single-step level, the other engines' held off.
  if (IsHeld(kstate, PilotKey::kFullMainThrust)) {
    SetThrusterGroupOverride(THGROUP_MAIN, 1);
    SetThrusterGroupOverride(THGROUP_RETRO, -1);
  }
  if (IsHeld(kstate, PilotKey::kFullRetroThrust)) {
    SetThrusterGroupOverride(THGROUP_MAIN, -1);
    SetThrusterGroupOverride(THGROUP_RETRO, 1);
  }
  for (bool up : {true, false}) {
    if (!IsHeld(kstate, up ? PilotKey::kIncHoverThrust : PilotKey::kDecHoverThrust)) continue;
    if (sim::ThrusterGroup *hover = GroupOfType(THGROUP_HOVER)) {
      for (sim::Thruster *t : hover->members) SetThrusterLevel(*t, t->level_permanent + (up ? step : -step));
    }
  }
  // The rotation keys: a whole level while held, a tenth with Ctrl.
  for (int f = static_cast<int>(PilotKey::kRcsPitchUp); f <= static_cast<int>(PilotKey::kRcsBankRight); ++f) {
    const auto k = static_cast<PilotKey>(f);
    const double level = IsHeld(kstate, k) ? 1.0 : sim::nav::IsHeldLowPower(kstate, k) ? 0.1 : 0.0;
    const int group = THGROUP_ATT_PITCHUP + (f - static_cast<int>(PilotKey::kRcsPitchUp));
    IncThrusterGroupOverride(static_cast<THGROUP_TYPE>(group), level);
  }
}
