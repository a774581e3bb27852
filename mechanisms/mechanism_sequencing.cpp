// Mechanism sequencing: the crew's commands to the nose cone, the docking ring, the hatches, the panel covers
// and the panel switch, and their motion at fixed rates in every pre-step. Commands change states only; the
// steps move the positions and write them into the animation rig.
#include <cmath>

#include "module/kq2_capsule.h"

namespace {

const double kCoverRate = 1.0;  // [1/s] a cover opens in 1 s
const double kSlowRate = 0.1;   // [1/s] the cone, the ring and the hatches take 10 s

// The ring's arm geometry: the second segment is slaved to the first so that the ring travels straight along
// the capsule's axis.
const double kArmDrop = 0.4;                                    // [m] track point below the hinge, along z
const double kArmReach = std::sqrt(0.4 * 0.4 + 0.231 * 0.231);  // [m] second hinge to track point
const double kHingeGap = 0.181;                                 // [m] first hinge to second hinge
const double kArm1Travel = -120.0 * RAD;                        // [rad] first segment at ring_pos 1
const double kArm2Travel = -100.0 * RAD;                        // [rad] second segment at state 1
const double kArm2Rest = std::asin(-kArmDrop / kArmReach);      // [rad] its angle at ring_pos 0
const double kTrackRestZ = 3.174;                               // [m] ring_track_point.z, ring retracted

// Moves a mechanism that is opening or closing by rate x dt and ends the run at 0 or 1. True when it moved.
bool Advance(int &state, double &pos, double rate, double dt) {
  if (state == MECH_OPENING) {
    pos += rate * dt;
    if (pos > 1) {
      pos = 1;
      state = MECH_OPEN;
    }
    return true;
  }
  if (state == MECH_CLOSING) {
    pos -= rate * dt;
    if (pos < 0) {
      pos = 0;
      state = MECH_CLOSED;
    }
    return true;
  }
  return false;
}

// The animation state of a mechanism after its step: the position while it moved, otherwise its end state.
// The positions of a mechanism at rest are left alone, so that a loaded half-open hatch reopens from there.
double RestingOrMoving(bool moved, int state, double pos) {
  if (moved) return pos;
  return state == MECH_OPEN ? 1.0 : 0.0;
}

}  // namespace

void kq2_capsule::ToggleMechanism(int &state) {
  if (state == MECH_CLOSED || state == MECH_CLOSING) {
    state = MECH_OPENING;
  } else if (state == MECH_OPENING || state == MECH_OPEN) {
    state = MECH_CLOSING;
  }
}

// Closing the cone takes an extended ring in with it; both move at once.
void kq2_capsule::CommandNoseCone() {
  if (nose_cone_state == MECH_CLOSED || nose_cone_state == MECH_CLOSING) {
    nose_cone_state = MECH_OPENING;
  } else if (nose_cone_state == MECH_OPENING || nose_cone_state == MECH_OPEN) {
    nose_cone_state = MECH_CLOSING;
    if (ring_state == MECH_OPENING || ring_state == MECH_OPEN) ring_state = MECH_CLOSING;
  }
}

// The ring extends only through a cone that is open or on its way.
void kq2_capsule::CommandRing() {
  if (ring_state == MECH_OPENING || ring_state == MECH_OPEN) {
    ring_state = MECH_CLOSING;
  } else if (ring_state == MECH_CLOSED || ring_state == MECH_CLOSING) {
    if (nose_cone_state == MECH_OPENING || nose_cone_state == MECH_OPEN) ring_state = MECH_OPENING;
  }
}

void kq2_capsule::TogglePanelSwitch() {
  if (panel_switch == 0) {
    panel_switch = 1;
  } else if (panel_switch == 1) {
    panel_switch = 0;
  }
}

// A cover at rest sits exactly at its end, position included.
void kq2_capsule::StepCovers(double dt) {
  for (int k = 0; k < kq2::kCoverCount; ++k) {
    if (!Advance(cover_state[k], cover_pos[k], kCoverRate, dt)) {
      if (cover_state[k] == MECH_OPEN) cover_pos[k] = 1;
      if (cover_state[k] == MECH_CLOSED) cover_pos[k] = 0;
    }
    SetAnimation(anim_cover[k], cover_pos[k]);
  }
  SetAnimation(anim_panel_switch, panel_switch);
}

// Closed, the nose hatch shows closed like the side hatch, whatever a loaded position says.
void kq2_capsule::StepNoseHatch(double dt) {
  const bool moved = Advance(nose_hatch_state, nose_hatch_pos, kSlowRate, dt);
  SetAnimation(anim_nose_hatch, RestingOrMoving(moved, nose_hatch_state, nose_hatch_pos));
}

void kq2_capsule::StepSideHatch(double dt) {
  const bool moved = Advance(side_hatch_state, side_hatch_pos, kSlowRate, dt);
  SetAnimation(anim_side_hatch, RestingOrMoving(moved, side_hatch_state, side_hatch_pos));
}

// A retraction that completes while docked is the hard dock.
void kq2_capsule::StepRing(double dt) {
  const bool was_closing = ring_state == MECH_CLOSING;
  const bool moved = Advance(ring_state, ring_pos, kSlowRate, dt);
  SetAnimation(anim_ring_arm1, RestingOrMoving(moved, ring_state, ring_pos));
  if (was_closing && ring_state == MECH_CLOSED) StartHardDockSound();
}

// The simulator moves ring_track_point as anim_ring_arm2 changes, so the ring's travel is read back from it.
void kq2_capsule::UpdateRingGeometry() {
  const double theta = kArm1Travel * ring_pos;
  const double phi = std::asin((-kArmDrop - kHingeGap * std::sin(theta)) / kArmReach);
  ring_arm2_pos = (theta + phi - kArm2Rest) / kArm2Travel;
  SetAnimation(anim_ring_arm2, ring_arm2_pos);
  ring_shift = ring_track_point.z - kTrackRestZ;
  SetAnimation(anim_ring_shift, ring_shift);
}

// The main-engine group exists from the step in which the cone is fully open; a closing cone removes it in
// every step of its run. The thrusters of a deleted group keep the level it last gave them, so the group is
// held at zero first: engines firing as the cone starts to close would otherwise fire on.
void kq2_capsule::StepNoseCone(double dt) {
  const bool was_closing = nose_cone_state == MECH_CLOSING;
  const bool was_opening = nose_cone_state == MECH_OPENING;
  const bool moved = Advance(nose_cone_state, nose_cone_pos, kSlowRate, dt);
  if (was_opening && nose_cone_state == MECH_OPEN) OpenMainEngines();
  SetAnimation(anim_nose_cone, RestingOrMoving(moved, nose_cone_state, nose_cone_pos));
  if (was_closing) {
    HoldMainEngines();
    CloseMainEngines();
  }
}
