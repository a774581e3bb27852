// The cockpit's records: virtual-cockpit areas, the displays and their button labels.
#include "sim/visual/cockpit.h"

namespace sim {

// Ids may repeat, and the scan follows registration order, so the earliest match wins. The pointer
// is into the vector and may dangle once areas grows or is cleared.
VcArea *Cockpit::FindArea(int id) {
  for (VcArea &a : areas) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

// The shared search changes nothing, so casting const away here leaves the cockpit untouched.
const VcArea *Cockpit::FindArea(int id) const { return const_cast<Cockpit *>(this)->FindArea(id); }

VcArea *Cockpit::FindLastArea(int id) {
  for (auto a = areas.rbegin(); a != areas.rend(); ++a) {
    if (a->id == id) return &*a;
  }
  return nullptr;
}

void Cockpit::LeaveVirtualCockpit() {
  vc_id = -1;
  areas.clear();
  hud_registered = false;
  // Only the flag falls; mode and last_mode stay, and MfdPresent still accepts the left and right
  // displays in the generic cockpit.
  for (MfdDisplay &m : mfds) m.registered = false;
}

bool Cockpit::MfdPresent(int mfd) const {
  // Must come first, as mfd indexes the array below.
  if (mfd < 0 || mfd >= MAXMFD) return false;
  return mfds[mfd].registered || (mode == COCKPIT_GENERIC && (mfd == MFD_LEFT || mfd == MFD_RIGHT));
}

const char *MfdButtonLabel(int mode, int bt) {
  static const char *const kOrbit[] = {"REF", "TGT", "DST", "PRJ", "FRM", "MOD", "DSP", "HYP"};
  static const char *const kSurface[] = {"REF", "ALT", "SPD", "VSP"};
  static const char *const kMap[] = {"REF", "TGT", "ZM-", "ZM+", "TRK"};
  // The docking mode's right column starts after two empty buttons, as a display with gaps may.
  static const char *const kDocking[] = {"NAV", "TGT", "REF", "XPD", nullptr, nullptr, "HUD", "RNG"};
  static const char *const kGeneric[] = {"MOD", "SEL"};
  // Each n must match its table's length, since it bounds the lookup at the end.
  const char *const *labels = nullptr;
  int n = 0;
  switch (mode) {
    case MFD_NONE:
      return nullptr;
    case MFD_ORBIT:
      labels = kOrbit, n = 8;
      break;
    case MFD_SURFACE:
      labels = kSurface, n = 4;
      break;
    case MFD_MAP:
      labels = kMap, n = 5;
      break;
    case MFD_DOCKING:
      labels = kDocking, n = 8;
      break;
    default:
      labels = kGeneric, n = 2;
      break;
  }
  // For MFD_MAP, button 4 gives "TRK" and 5 gives null; docking's 4 is within n but null in the
  // table.
  return bt >= 0 && bt < n ? labels[bt] : nullptr;
}

}  // namespace sim
