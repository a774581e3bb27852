// The trunk release: a one-second countdown of the latches that ends in the trunk jettison.
#include "module/kq2_capsule.h"

namespace {

const double kReleaseRate = 1.0;  // [1/s]

}  // namespace

// Refused while the trunk has gone, while a parent holds the capsule at either point, and while docked.
void kq2_capsule::CommandTrunkRelease() {
  if (trunk_jettisoned != 0) return;
  // The abort deletes the launcher point; a point that is gone holds nothing.
  if (att_launcher && GetAttachmentStatus(att_launcher)) return;
  if (att_rv && GetAttachmentStatus(att_rv)) return;
  if (dock_main && GetDockStatus(dock_main)) return;
  trunk_release_state = 1;
}

void kq2_capsule::StepTrunkRelease(double dt) {
  switch (trunk_release_state) {
    case 0:
      trunk_release_pos = 0;
      SetAnimation(anim_trunk_release, 0);
      break;
    case 1:
      trunk_release_pos -= kReleaseRate * dt;
      if (trunk_release_pos < 0) {
        trunk_release_pos = 0;
        trunk_release_state = 0;
      }
      SetAnimation(anim_trunk_release, trunk_release_pos);
      if (trunk_release_state == 0) JettisonTrunk();
      break;
    case 2:
      SetAnimation(anim_trunk_release, 1);
      break;
    default:
      break;
  }
}
