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

}  // namespace

// Created with the ring retracted; the port follows the ring's travel from then on.
void kq2_capsule::CreateDockingPort() { dock_main = CreateDock(dock_ref_pos, kPortDir, kPortRot); }

void kq2_capsule::SetPortGeometry() {
  SetDockParams(dock_main, _V(dock_ref_pos.x, dock_ref_pos.y, dock_ref_pos.z + ring_shift), kPortDir, kPortRot);
}

// Free, the port tracks the ring so that a capture happens where the ring is. Docked, it moves only while
// the ring does, and not in the first frame, whose re-dock would undo the joining of a loaded scenario. The
// undock and dock events of a re-dock make no sound, and the mate keeps its spin across it.
void kq2_capsule::UpdateDockPort() {
  OBJHANDLE mate = GetDockStatus(dock_main);
  if (!mate) {
    SetPortGeometry();
    redock_dv = _V(0, 0, 0);
    return;
  }
  const bool ring_moves = (ring_state == MECH_OPENING || ring_state == MECH_CLOSING) && first_frame == 0;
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
  CancelRedockPush(*other);
}

// The simulator has joined a loaded docked pair at the port position of the retracted ring; a ring that was
// out when the scenario was saved puts the capsule back where it was, with the mate's saved spin.
void kq2_capsule::RestoreDock() {
  OBJHANDLE mate = GetDockStatus(dock_main);
  if (!mate) {
    SetPortGeometry();
  } else if (ring_state > MECH_CLOSED) {
    // What this re-dock changes is cancelled in the first step.
    if (VESSEL *other = oapiGetVesselInterface(mate)) RedockAtPort(*other, mate_angvel);
  }
}

// Our one port holds one mate port; the capsule is docked again there, at the port's present position. A
// host may leave the pair moving differently after it (the real simulator keeps the undock's push: the mate
// takes its share, and the mode-2 dock hands the capsule the mate's velocity), so the change is measured and
// cancelled in the coming step.
void kq2_capsule::RedockAtPort(VESSEL &mate, const VECTOR3 &mate_spin) {
  const UINT ports = mate.DockCount();
  for (UINT i = 0; i < ports; ++i) {
    if (mate.GetDockStatus(mate.GetDockHandle(i)) != GetHandle()) continue;
    const VECTOR3 before = PairVelocity(mate);
    Undock(0);
    SetPortGeometry();
    Dock(mate.GetHandle(), 0, i, kMoveSelf);
    mate.SetAngularVel(mate_spin);
    if (GetDockStatus(dock_main) == mate.GetHandle()) redock_dv += PairVelocity(mate) - before;
    return;
  }
}

// The velocity of the pair's centre of mass: the members' velocities weighted by their masses.
VECTOR3 kq2_capsule::PairVelocity(const VESSEL &mate) const {
  const double m1 = GetMass(), m2 = mate.GetMass();
  if (!(m1 + m2 > 0)) return _V(0, 0, 0);
  VECTOR3 v1, v2;
  GetGlobalVel(v1);
  mate.GetGlobalVel(v2);
  return (v1 * m1 + v2 * m2) / (m1 + m2);
}

// One step of force through the pair's centre of mass takes back what the re-docks added to its velocity: no
// moment, so the spin is left alone. The host sums the force into the docked structure within this step.
void kq2_capsule::CancelRedockPush(const VESSEL &mate) {
  if (!(step_dt > 0) || (redock_dv.x == 0 && redock_dv.y == 0 && redock_dv.z == 0)) return;
  const double m1 = GetMass(), m2 = mate.GetMass();
  if (!(m1 + m2 > 0)) return;
  VECTOR3 p1, p2, cg;
  GetGlobalPos(p1);
  mate.GetGlobalPos(p2);
  Global2Local((p1 * m1 + p2 * m2) / (m1 + m2), cg);
  MATRIX3 R;
  GetRotationMatrix(R);
  AddForce(tmul(R, redock_dv * (-(m1 + m2) / step_dt)), cg);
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
