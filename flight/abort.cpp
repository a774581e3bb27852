// The launch abort: while the capsule hangs on its launcher, one key frees it, fires the eight abort engines
// until the tank is nearly dry, steers during the burn, sheds the trunk near burnout, then turns the heat
// shield into the airflow and hands over to the parachutes.
#include <cmath>

#include "module/kq2_capsule.h"

namespace {

const double kSteeringMass = 1050.0;     // [kg] propellant below which the throttle law and steering apply
const double kTrunkReleaseMass = 60.0;   // [kg] propellant below which a latched trunk is released
const double kBurnoutMass = 40.0;        // [kg] propellant below which the engines are cut
const double kCoastEndAngle = 60 * RAD;  // [rad] heat shield this close to the airflow ends the abort
// Where the burn steers, in the simulator's local horizon frame: equal parts of its three axes.
const VECTOR3 kBurnTarget = {{0.57735, 0.57735, 0.57735}};
// With a full tank: two engines slightly lower than the rest.
const double kHeavyTankLevels[kq2::kAbortEngineCount] = {0.9, 0.9, 0.89, 0.9, 0.9, 0.9, 0.89, 0.9};

}  // namespace

void kq2_capsule::StartAbort() {
  if (abort_state == ABORT_READY) abort_state = ABORT_BURN;
}

// The abort is offered only while the launcher holds the capsule; once it has left in any other way the abort
// is gone for good.
void kq2_capsule::UpdateAbort() {
  if (abort_state == ABORT_READY) {
    if (!att_launcher || !GetAttachmentStatus(att_launcher)) abort_state = ABORT_DONE;
  } else if (abort_state == ABORT_BURN || abort_state == ABORT_COAST) {
    RunAbort();
  }
}

// Once the tank is below burnout (every step of the coast) the burn part still sets engines and steering,
// and the burnout part cuts them again before the coast steers: only the levels left at the end count.
void kq2_capsule::RunAbort() {
  // The point goes with the launcher's hold; from then on nothing is attached there.
  if (att_launcher && GetAttachmentStatus(att_launcher)) {
    DelAttachment(att_launcher);
    att_launcher = nullptr;
  }

  const double fuel = GetPropellantMass(ph_main);
  if (fuel < kSteeringMass) {
    const double level = 0.85 + 0.15 * fuel / kSteeringMass;
    for (THRUSTER_HANDLE th : th_abort) SetThrusterLevel(th, level);
    HorizonInvRot(kBurnTarget, att_ref_dir);
    HoldAbortAttitude();
  } else {
    for (int i = 0; i < kq2::kAbortEngineCount; ++i) SetThrusterLevel(th_abort[i], kHeavyTankLevels[i]);
  }

  if (GetPropellantMass(ph_main) < kTrunkReleaseMass && trunk_release_state == 2) trunk_release_state = 1;

  if (GetPropellantMass(ph_main) < kBurnoutMass) {
    abort_state = ABORT_COAST;
    for (THRUSTER_HANDLE th : th_abort) SetThrusterLevel(th, 0);
    ResetAttitudeGroups();
  }

  if (abort_state == ABORT_COAST) SteerIntoAirflow();
}

// The heat shield (-z) is turned into the airflow; the abort ends once it is within 60 degrees of it, even
// while the capsule still turns. At rest against the air there is no airflow to turn into: the hold then damps
// the rotation (a target along +z asks for no turn) and the abort waits for the air to move.
void kq2_capsule::SteerIntoAirflow() {
  VECTOR3 u;
  GetAirspeedVector(FRAME_LOCAL, u);
  const double speed = length(u);  // [m/s]
  if (!(speed > 0 && std::isfinite(speed))) {
    att_ref_dir = _V(0, 0, 1);
    HoldAbortAttitude();
    return;
  }
  u /= speed;
  att_ref_dir = -u;
  HoldAbortAttitude();
  if (std::acos(std::fmax(-1.0, std::fmin(1.0, -u.z))) < kCoastEndAngle) {
    chutes_armed = 1;
    abort_state = ABORT_DONE;
    ResetAttitudeGroups();
  }
}
