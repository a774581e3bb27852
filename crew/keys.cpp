// Keyboard commands: every buffered key of the capsule, mapped to the one operation of the part that owns it.
// The input boxes hand their results back through the same callback, as private key codes.
#include <cmath>
#include <cstdio>

#include "module/kq2_capsule.h"

int kq2_capsule::clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) {
  // The private codes carry a text, not a key-state array, and count whether the key is down or not.
  if (key == KEY_SET_BALLAST) {
    double value = 0;
    // Any vessel can send the code, so its text gets the input box's range again.
    if (kstate && std::sscanf(kstate, "%lf", &value) == 1 && value >= 0 && value <= kq2::kMaxBallast) {
      ballast_mass = value;
    }
    return 1;
  }
  if (key == KEY_RECOUNT_PAYLOAD) {
    payload_free_slots = -1;
    return 1;
  }
  if (!down || !kstate) return 0;
  // Every Shift combination, Control+Shift included, is the simulator's.
  if (KEYMOD_SHIFT(kstate)) return 0;
  if (KEYMOD_CONTROL(kstate)) return ConsumeControlKey(key);
  return ConsumePlainKey(key, kstate);
}

namespace {

// The five eye points of the virtual cockpit, stepped through in both directions; a view out of range starts
// again from the first (forwards) or the fourth (backwards).
const int kCockpitViewCount = 5;

int NextCockpitView(int view) { return view >= 0 && view < kCockpitViewCount - 1 ? view + 1 : 0; }

int PreviousCockpitView(int view) {
  if (view == 0) return kCockpitViewCount - 1;
  return view > 0 && view < kCockpitViewCount ? view - 1 : 3;
}

}  // namespace

// A key in the table is consumed even when its condition makes it do nothing.
int kq2_capsule::ConsumePlainKey(DWORD key, char *kstate) {
  switch (key) {
    case OAPI_KEY_1:
      ToggleNavBeacons();
      return 1;
    case OAPI_KEY_2:
      ToggleFwdLight(1);
      return 1;
    case OAPI_KEY_3:
      ToggleFwdLight(2);
      return 1;
    case OAPI_KEY_W:
      CommandBallast();
      return 1;
    case OAPI_KEY_P:
      CommandAddPayload();
      return 1;
    case OAPI_KEY_D:
      ToggleRcsReentryMode();
      return 1;
    case OAPI_KEY_J:
      DetachPayload();
      return 1;
    case OAPI_KEY_L:
      kstate[OAPI_KEY_L] = 0;
      ToggleChutesArmed();
      return 1;
    case OAPI_KEY_M:
      CommandTrunkRelease();
      return 1;
    // Mechanisms and the abort
    case OAPI_KEY_A:
      kstate[OAPI_KEY_A] = 0;
      StartAbort();
      return 1;
    case OAPI_KEY_G:
      ToggleMechanism(side_hatch_state);
      return 1;
    case OAPI_KEY_K:
      ToggleMechanism(nose_hatch_state);
      return 1;
    case OAPI_KEY_V:
      CommandRing();
      return 1;
    case OAPI_KEY_B:
      CommandNoseCone();
      return 1;
    case OAPI_KEY_C:
      c_key_flag = c_key_flag == 0 ? 1 : 0;
      return 1;
    case OAPI_KEY_N:
      if (oapiCockpitMode() == COCKPIT_VIRTUAL) {
        cockpit_view = NextCockpitView(cockpit_view);
        SetupCamera();
      }
      return 1;
    case OAPI_KEY_F1:
      SetupCamera();
      return 1;
    default:
      return 0;
  }
}

// The panel's covers and switch; the virtual cockpit's clicks on them arrive here too.
int kq2_capsule::ConsumeControlKey(DWORD key) {
  switch (key) {
    // Panel covers and switch
    case OAPI_KEY_1:
    case OAPI_KEY_2:
    case OAPI_KEY_3:
    case OAPI_KEY_4:
    case OAPI_KEY_5:
    case OAPI_KEY_6:
      ToggleMechanism(cover_state[key - OAPI_KEY_1]);
      return 1;
    case OAPI_KEY_7:
      TogglePanelSwitch();
      return 1;
    case OAPI_KEY_8:
      ToggleCabinLighting();
      return 1;
    case OAPI_KEY_N:
      if (oapiCockpitMode() == COCKPIT_VIRTUAL) {
        cockpit_view = PreviousCockpitView(cockpit_view);
        SetupCamera();
      }
      return 1;
    default:
      return 0;
  }
}
