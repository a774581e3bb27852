// The two-stage parachute system: the drogue comes out by altitude once armed, its release pulls out the mains,
// and the first ground contact under the mains cuts them loose. Each released canopy flies on as a vessel.
#include <algorithm>
#include <cmath>

#include "module/kq2_capsule.h"

namespace {

const double kDrogueAltitude = 13700.0;         // [m] above ground, the drogue comes out below it
const double kDrogueReleaseAltitude = 3000.0;   // [m] above ground, the drogue is cut below it
const double kSlowInflationAltitude = 2500.0;   // [m] above ground, the canopies open slower below it
const double kDrogueRate = 1.0;                 // [1/s]
const double kDrogueRateLow = 0.25;             // [1/s]
const double kMainRate = 0.25;                  // [1/s]
const double kMainRateLow = 0.125;              // [1/s]
const double kMainAreaGrowth = 0.05;            // [1/s]
const double kTiltRate = 0.5 * 30.0 * RAD;      // [rad/s]
const double kSplashDuration = 0.4;             // [s]
const double kSizeUnderChutes = 32.0;           // [m], so that the canopies are drawn from afar
const double kSizeBare = 4.0;                   // [m]
const VECTOR3 kDrogueKick = {{0, 0, 50}};       // [m/s], vessel frame, the drogue leaves forward
const VECTOR3 kRiserLine = {{0, -0.5, 0.866}};  // vessel frame, the mains' axis at release
const VECTOR3 kMainsReleaseRef = {{0, 1, 2}};   // [m], replaced by the first inflating step

}  // namespace

void kq2_capsule::ToggleChutesArmed() {
  if (chutes_armed == 0) {
    chutes_armed = 1;
  } else if (chutes_armed == 1) {
    chutes_armed = 0;
  }
}

// Only altitude counts: no speed, Mach number or density test.
void kq2_capsule::CheckChuteAltitudes(double altitude) {
  if (altitude < kDrogueReleaseAltitude && drogue_state == DROGUE_DEPLOYED) {
    JettisonDrogue();
  } else if (altitude < kDrogueAltitude && drogue_state == DROGUE_STOWED && chutes_armed == 1) {
    drogue_state = DROGUE_INFLATING;
    SetMeshVisibilityMode(mi_drogue_cover(), MESHVIS_NEVER);
  }
}

void kq2_capsule::UpdateDrogue(double altitude, double dt) {
  switch (drogue_state) {
    case DROGUE_STOWED:
      SetAnimation(anim_drogue_inflate, 1.0);
      break;
    case DROGUE_INFLATING:
      if (GetSize() < 10.0) SetSize(kSizeUnderChutes);
      drogue_pos -= dt * (altitude < kSlowInflationAltitude ? kDrogueRateLow : kDrogueRate);
      SetDrogueInflatingAero();
      if (drogue_pos < 0.0) {
        drogue_pos = 0.0;
        drogue_state = DROGUE_DEPLOYED;
        SetDrogueDeployedAero();
      }
      SetAnimation(anim_drogue_inflate, drogue_pos);
      break;
    default:
      break;
  }
}

void kq2_capsule::UpdateMains(double altitude, double dt) {
  if (main_state == MAIN_PACKED) {
    SetAnimation(anim_main_inflate, 1.0);
  } else if (main_state == MAIN_INFLATING) {
    main_pos -= dt * (altitude < kSlowInflationAltitude ? kMainRateLow : kMainRate);
    SetMainsInflatingAero();
    if (main_pos < 0.0) {
      main_pos = 0.0;
      // The drogue's drag element stays at full level until here, although the drogue itself has gone.
      drogue_pos = 1.0;
      main_state = MAIN_INFLATED;
      SetMainsInflatedAero();
    }
    SetAnimation(anim_main_inflate, main_pos);
  }
  const bool mains_out = main_state == MAIN_INFLATING || main_state == MAIN_INFLATED;
  if (mains_out) {
    SetMeshVisibilityMode(mi_mains_cover(), MESHVIS_NEVER);
    SetAnimation(anim_mains_reveal, 0.0);
  } else {
    SetAnimation(anim_mains_reveal, 1.0);
  }
  drogue_drag = 1.0 - drogue_pos;
  main_open = 1.0 - main_pos;
  if (mains_out) main_area_factor = (std::min)(main_area_factor + kMainAreaGrowth * dt, 1.0);
  if (main_state == MAIN_INFLATED) UpdateMainChutes(dt);
}

void kq2_capsule::UpdateMainChutes(double dt) {
  mains_tilt = (std::min)(mains_tilt + kTiltRate * dt, kq2::kMaxMainsTilt);
  // From the canopies down the riser line.
  const VECTOR3 d = _V(0, std::sin(mains_tilt), -std::cos(mains_tilt));
  if (landed == 0) SetMainsHangingAero();
  if (GroundContact()) {
    UpdateSplash(dt);
    if (landed == 0) {
      landed = 1;
      SetTouchdownAero();
      SetMeshVisibilityMode(mi_chutes(), MESHVIS_NEVER);
      JettisonMains();
      SetSize(kSizeBare);
    }
    return;
  }
  mains_swing_y = std::clamp(std::fabs(std::acos(std::clamp(-d.x, -1.0, 1.0))) / PI, 0.0, 1.0);
  double swing = std::atan2(-d.y, -d.z);
  if (swing < 0.0) swing += PI2;
  swing /= PI2;
  mains_swing_x = swing - std::floor(swing);
  SetAnimation(anim_mains_swing_y, mains_swing_y);
  SetAnimation(anim_mains_swing_x, mains_swing_x);
}

// The spray runs for the first 0.4 s of contact. Once it is over its stream goes, including the one that class
// set-up makes again for a capsule loaded after touchdown.
void kq2_capsule::UpdateSplash(double dt) {
  if (splash_time < 1.0) {
    splash_time += dt;
    splash_level = 1.0;
    if (splash_time > kSplashDuration) {
      splash_time = 1.0;
      splash_level = 0.0;
    }
  }
  if (splash_time >= 1.0 && ps_splash) {
    DelExhaustStream(ps_splash);
    ps_splash = nullptr;
  }
}

void kq2_capsule::JettisonDrogue() {
  VECTOR3 kick;
  GlobalRot(kDrogueKick, kick);
  VESSELSTATUS vs = ReleaseStatus(kq2::kDrogueMeshOffset, kick);
  AlignCanopy(vs, _V(0, 0, 1));
  ReleasePart("_Drogue", "KQ2/kq2_drogue", vs);
  DelMesh(mi_drogue());
  drogue_state = DROGUE_RELEASED;
  main_state = MAIN_INFLATING;
  // Placeholders: the same step's UpdateMains sets the inflating values.
  CreateMainsAirfoils(kMainsReleaseRef, 0.0, 0.1, 0.0);
}

// The canopies start at rest in the air mass around the capsule.
void kq2_capsule::JettisonMains() {
  VECTOR3 airspeed, still_air;
  GetAirspeedVector(FRAME_LOCAL, airspeed);
  GlobalRot(-airspeed, still_air);
  VESSELSTATUS vs = ReleaseStatus(kq2::kChutesMeshOffset, still_air);
  AlignCanopy(vs, kRiserLine);
  ReleasePart("_MainChute", "KQ2/kq2_chutes", vs);
}

// The meshes a loaded drogue state no longer has.
void kq2_capsule::RemoveChuteMeshes() {
  if (drogue_state == DROGUE_RELEASED) {
    DelMesh(mi_drogue_cover());
    DelMesh(mi_drogue());
  } else if (drogue_state == DROGUE_INFLATING || drogue_state == DROGUE_DEPLOYED) {
    DelMesh(mi_drogue_cover());
  }
}
