// Attitude control on top of the simulator's reaction-control system: the reentry roll-to-yaw mixing, the
// abort's pitch/yaw hold, and the clearing of the rotation groups.
#include "flight/attitude_hold.h"
#include "module/kq2_capsule.h"

namespace {

const double kYawPerBank = 0.3836;  // yaw level per unit of net bank level in reentry mode

// Set the group of the sense the level asks for, then clear its opposite.
void SetPair(VESSEL &v, double level, THGROUP_TYPE positive, THGROUP_TYPE negative) {
  if (level > 0) {
    v.SetThrusterGroupLevel(positive, level);
    v.SetThrusterGroupLevel(negative, 0);
  } else if (level < 0) {
    v.SetThrusterGroupLevel(negative, -level);
    v.SetThrusterGroupLevel(positive, 0);
  } else {
    v.SetThrusterGroupLevel(positive, 0);
    v.SetThrusterGroupLevel(negative, 0);
  }
}

}  // namespace

void kq2_capsule::ToggleRcsReentryMode() {
  if (rcs_reentry_mode != 0) {
    rcs_reentry_mode = 0;
    ResetAttitudeGroups();
  } else {
    rcs_reentry_mode = 1;
  }
}

// The yaw groups are overwritten every step, so a yaw command from elsewhere does not survive the mode.
void kq2_capsule::MixReentryRcs() {
  const double bank = GetThrusterGroupLevel(THGROUP_ATT_BANKLEFT) - GetThrusterGroupLevel(THGROUP_ATT_BANKRIGHT);
  SetPair(*this, kYawPerBank * bank, THGROUP_ATT_YAWLEFT, THGROUP_ATT_YAWRIGHT);
}

// Roll is neither measured nor commanded: the bank groups keep their levels.
void kq2_capsule::HoldAbortAttitude() {
  for (int mode = NAVMODE_KILLROT; mode <= NAVMODE_HOLDALT; ++mode) DeactivateNavmode(mode);
  VECTOR3 omega;
  GetAngularVel(omega);
  const kq2::HoldLevels levels = kq2::AbortHoldLevels(att_ref_dir, omega, GetMass(), step_dt);
  SetPair(*this, levels.pitch, THGROUP_ATT_PITCHUP, THGROUP_ATT_PITCHDOWN);
  SetPair(*this, levels.yaw, THGROUP_ATT_YAWLEFT, THGROUP_ATT_YAWRIGHT);
}

void kq2_capsule::ResetAttitudeGroups() {
  const THGROUP_TYPE groups[] = {THGROUP_ATT_PITCHUP,  THGROUP_ATT_PITCHDOWN, THGROUP_ATT_YAWLEFT, THGROUP_ATT_YAWRIGHT,
                                 THGROUP_ATT_BANKLEFT, THGROUP_ATT_BANKRIGHT, THGROUP_ATT_BACK};
  for (THGROUP_TYPE g : groups) SetThrusterGroupLevel(g, 0);
}
