// The docking port on the nose, in front of the extendable docking ring. The port rides on the ring; while
// the capsule is docked and the ring moves, the capsule is docked again at the new port position in every
// step, so that retracting the ring draws the two vessels together. Capture itself is the simulator's.
#include "module/kq2_capsule.h"

namespace {

const VECTOR3 kPortDir = {{0, 0, 1}};  // approach direction
const VECTOR3 kPortRot = {{0, 1, 0}};  // longitudinal alignment

// The simulator's attachment mode that moves this vessel onto the mate.
const UINT kMoveSelf = 2;

// Sound slots of the docking sounds.
const int kSoftCaptureSound = 1;
const int kDockingSound = 2;
const int kDockCompleteSound = 3;
const int kUndockingSound = 4;

// How deep a walk along the docks goes: a structure is a tree (the simulator refuses a dock within one), so
// this only bounds a walk that a malformed structure could send round a loop.
const int kMaxDockDepth = 64;

struct Motion {
  double mass;       // [kg]
  VECTOR3 momentum;  // global [kg m/s]
};

// The mass and momentum of `v` and the vessels docked to it, directly or through others, walked along the
// docks, leaving out the branch through `from`.
void AddStructure(const VESSEL &v, OBJHANDLE from, int depth, Motion &sum) {
  VECTOR3 vel;
  v.GetGlobalVel(vel);
  const double m = v.GetMass();
  sum.mass += m;
  sum.momentum += vel * m;
  if (depth >= kMaxDockDepth) return;
  const UINT ports = v.DockCount();
  for (UINT i = 0; i < ports; ++i) {
    const OBJHANDLE mate = v.GetDockStatus(v.GetDockHandle(i));
    if (!mate || mate == from) continue;
    if (const VESSEL *w = oapiGetVesselInterface(mate)) AddStructure(*w, v.GetHandle(), depth + 1, sum);
  }
}

Motion StructureMotion(const VESSEL &v) {
  Motion sum = {0, {{0, 0, 0}}};
  AddStructure(v, nullptr, 0, sum);
  return sum;
}

}  // namespace

// Created with the ring retracted; the port follows the ring's travel from then on.
void kq2_capsule::CreateDockingPort() { dock_main = CreateDock(dock_ref_pos, kPortDir, kPortRot); }

void kq2_capsule::SetPortGeometry() {
  SetDockParams(dock_main, _V(dock_ref_pos.x, dock_ref_pos.y, dock_ref_pos.z + ring_shift), kPortDir, kPortRot);
}

// Free, the port tracks the ring so that a capture happens where the ring is. Docked, it moves only while
// the ring does, and not in the first frame, whose re-dock would undo the joining of a loaded scenario: a
// ring that moved then (one saved in its last step) takes its port along in the second. The undock and dock
// events of a re-dock make no sound, and the mate keeps its spin across it.
void kq2_capsule::UpdateDockPort() {
  OBJHANDLE mate = GetDockStatus(dock_main);
  if (!mate) {
    SetPortGeometry();
    redock_dv = _V(0, 0, 0);
    port_lags = false;
    return;
  }
  const bool moving = ring_state == MECH_OPENING || ring_state == MECH_CLOSING;
  const bool ring_moves = first_frame == 0 && (moving || port_lags);
  if (first_frame == 0) port_lags = false;
  // Docked with the ring at rest and no re-dock left to cancel, as most of a docked flight is: nothing to do.
  if (!ring_moves && redock_dv.x == 0 && redock_dv.y == 0 && redock_dv.z == 0) return;
  VESSEL *other = oapiGetVesselInterface(mate);
  if (!other) return;
  if (ring_moves) {
    dock_snd_state = 2;
    VECTOR3 spin;
    other->GetAngularVel(spin);
    RedockAtPort(*other, spin);
  }
  CancelRedockPush();
}

// The simulator has joined a loaded docked pair at the port position of the retracted ring; a ring that was
// out when the scenario was saved puts the capsule back where it was, with the mate's saved spin.
void kq2_capsule::RestoreDock() {
  OBJHANDLE mate = GetDockStatus(dock_main);
  if (!mate) {
    SetPortGeometry();
  } else if (ring_state > MECH_CLOSED) {
    // A ring loaded moving may stop in the first frame, whose port stays where it was loaded.
    port_lags = ring_state == MECH_OPENING || ring_state == MECH_CLOSING;
    // What this re-dock changes is cancelled in the first step.
    if (VESSEL *other = oapiGetVesselInterface(mate)) RedockAtPort(*other, mate_angvel);
  }
}

// Our one port holds one mate port; the capsule is docked again there, at the port's present position. A
// host may leave the whole structure moving differently after it, and may do so late: the real simulator gives
// the undock's push to both sides, and its mode-2 dock then hands the capsule the mate's velocity; when the mate
// is docked to others as well, their share is not yet in their velocities but follows in the coming step. The
// change is measured, the late share as the momentum the undock left missing, and cancelled in this step.
void kq2_capsule::RedockAtPort(VESSEL &mate, const VECTOR3 &mate_spin) {
  const UINT ports = mate.DockCount();
  for (UINT i = 0; i < ports; ++i) {
    if (mate.GetDockStatus(mate.GetDockHandle(i)) != GetHandle()) continue;
    const Motion before = StructureMotion(*this);
    Undock(0);
    VECTOR3 own;
    GetGlobalVel(own);
    const Motion rest = StructureMotion(mate);  // the mate's side, now without the capsule
    SetPortGeometry();
    Dock(mate.GetHandle(), 0, i, kMoveSelf);
    mate.SetAngularVel(mate_spin);
    if (GetDockStatus(dock_main) != mate.GetHandle() || !(before.mass > 0) || !(rest.mass > 0)) return;
    const Motion after = StructureMotion(*this);
    const VECTOR3 missing = before.momentum - rest.momentum - own * GetMass();  // [kg m/s]
    redock_dv += after.momentum / after.mass - before.momentum / before.mass + missing / rest.mass;
    return;
  }
}

// One step of force through the structure's centre of mass takes back what the re-docks added to its velocity:
// no moment, so the spin is left alone. The host sums the force into the docked structure within this step and
// holds it in the vessel's frame, which turns with the structure over the step: the force is given the
// direction that, turned with it by half a step, is the one wanted (so a spinning structure is not left a
// sideways speed of Δv ω Δt / 2 at every re-dock).
void kq2_capsule::CancelRedockPush() {
  if (!(step_dt > 0) || (redock_dv.x == 0 && redock_dv.y == 0 && redock_dv.z == 0)) return;
  const Motion whole = StructureMotion(*this);
  VECTOR3 cg;
  if (!(whole.mass > 0) || !GetSuperstructureCG(cg)) return;
  MATRIX3 R;
  GetRotationMatrix(R);
  VECTOR3 spin;
  GetAngularVel(spin);
  const VECTOR3 force = tmul(R, redock_dv * (-whole.mass / step_dt));
  AddForce(force - crossp(force, spin) * (0.5 * step_dt), cg);
  redock_dv = _V(0, 0, 0);
}

// Undocked, the last loaded or captured spin is kept for the next save.
void kq2_capsule::CaptureMateSpin() {
  OBJHANDLE mate = GetDockStatus(dock_main);
  if (!mate) return;
  if (VESSEL *other = oapiGetVesselInterface(mate)) other->GetAngularVel(mate_angvel);
}

// A capture with the ring retracted is the whole docking: its sound, then the dock-complete call. A capture
// at the extended ring is only the soft capture; the hard dock follows when the ring is retracted.
void kq2_capsule::clbkDockEvent(int /*dock*/, OBJHANDLE mate) {
  if (dock_snd_state != 0) return;
  if (!mate) {
    PlayExclusiveWave(kUndockingSound);
  } else if (ring_state == MECH_CLOSED) {
    PlayExclusiveWave(kDockingSound);
    dock_snd_state = 1;
  } else if (ring_state == MECH_OPEN) {
    PlayExclusiveWave(kSoftCaptureSound);
  }
}

void kq2_capsule::StartHardDockSound() {
  if (!GetDockStatus(dock_main)) return;
  PlayWave(kDockingSound);
  dock_snd_state = 1;
}

// Without the sound add-on nothing plays, so the dock-complete call follows in the next step.
void kq2_capsule::FollowDockSound() {
  if (dock_snd_state == 1 && !IsWavePlaying(kDockingSound)) {
    dock_snd_state = 0;
    PlayExclusiveWave(kDockCompleteSound);
  }
}
