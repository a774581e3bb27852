// The host's own keys for a vessel's flight (docs/navigation.md): which key, with which modifiers, is which of
// the host's functions. A function's modifiers must be held exactly: Ctrl+Numpad+ is not Numpad+, and no key
// here works with Shift or Alt held.
#pragma once

#include <OrbiterAPI.h>

namespace sim::nav {

enum class PilotKey {
  // Buffered: toggled on key-down.
  kHoldAltitude,  // A
  kLevelHorizon,  // L
  kPrograde,      // [
  kRetrograde,    // ]
  kNormal,        // ;
  kAntinormal,    // '
  kKillRotation,  // Numpad5
  // Held: act in every frame the key is down.
  kIncMainThrust,     // Ctrl+Numpad+
  kDecMainThrust,     // Ctrl+Numpad-
  kKillMainRetro,     // Numpad*
  kFullMainThrust,    // Numpad+
  kFullRetroThrust,   // Numpad-
  kIncHoverThrust,    // Numpad0
  kDecHoverThrust,    // Numpad.
  kRcsPitchUp,        // Numpad2 (Ctrl: a tenth)
  kRcsPitchDown,      // Numpad8
  kRcsYawLeft,        // Numpad1
  kRcsYawRight,       // Numpad3
  kRcsBankLeft,       // Numpad4
  kRcsBankRight,      // Numpad6
  kCount
};

// The navigation mode a buffered key toggles, from kHoldAltitude to kKillRotation.
int NavmodeOf(PilotKey k);
// The key of a buffered event with the modifiers of `kstate` is function `f`.
bool IsKeyEvent(DWORD key, const char *kstate, PilotKey f);
// The key of function `f` is held with its modifiers in `kstate`.
bool IsHeld(const char *kstate, PilotKey f);
// The reduced-power form of a rotation key (Ctrl held) is held.
bool IsHeldLowPower(const char *kstate, PilotKey f);
// The key is one the host reads while it is held (throttle, hover, rotation), with the modifiers of `kstate`.
bool IsHeldKey(DWORD key, const char *kstate);

}  // namespace sim::nav
