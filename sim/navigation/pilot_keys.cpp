/*
 * Matches key codes and modifier state against one table of bindings, indexed by the numeric value
 * of PilotKey, so a new function needs its row at the same position as its enumerator. Buffered
 * events are tested with IsKeyEvent, and NavmodeOf turns the matched function into a mode. Held
 * keys are tested against the keyboard state alone. Nothing is kept between calls.
 */
#include "sim/navigation/pilot_keys.h"

namespace sim::nav {

namespace {

struct Binding {
  DWORD code;
  bool ctrl;
};

// In the order of PilotKey.
const Binding kBindings[static_cast<int>(PilotKey::kCount)] = {
    {OAPI_KEY_A, false},        {OAPI_KEY_L, false},         {OAPI_KEY_LBRACKET, false},
    {OAPI_KEY_RBRACKET, false}, {OAPI_KEY_SEMICOLON, false}, {OAPI_KEY_APOSTROPHE, false},
    {OAPI_KEY_NUMPAD5, false},  {OAPI_KEY_ADD, true},        {OAPI_KEY_SUBTRACT, true},
    {OAPI_KEY_MULTIPLY, false}, {OAPI_KEY_ADD, false},       {OAPI_KEY_SUBTRACT, false},
    {OAPI_KEY_NUMPAD0, false},  {OAPI_KEY_DECIMAL, false},   {OAPI_KEY_NUMPAD2, false},
    {OAPI_KEY_NUMPAD8, false},  {OAPI_KEY_NUMPAD1, false},   {OAPI_KEY_NUMPAD3, false},
    {OAPI_KEY_NUMPAD4, false},  {OAPI_KEY_NUMPAD6, false},
};

bool Modifiers(const char *kstate, bool ctrl) {
  // Reduced to true or false first, since a nonzero value other than 1 would not compare equal to
  // `ctrl`.
  return (KEYMOD_CONTROL(kstate) ? true : false) == ctrl && !KEYMOD_SHIFT(kstate) && !KEYMOD_ALT(kstate);
}

}  // namespace

int NavmodeOf(PilotKey k) {
  switch (k) {
    case PilotKey::kHoldAltitude:
      return NAVMODE_HOLDALT;
    case PilotKey::kLevelHorizon:
      return NAVMODE_HLEVEL;
    case PilotKey::kPrograde:
      return NAVMODE_PROGRADE;
    case PilotKey::kRetrograde:
      return NAVMODE_RETROGRADE;
    case PilotKey::kNormal:
      return NAVMODE_NORMAL;
    case PilotKey::kAntinormal:
      return NAVMODE_ANTINORMAL;
    case PilotKey::kKillRotation:
      return NAVMODE_KILLROT;
    default:
      // 0 means no mode; it must not reach Bit(), which would shift by -1.
      return 0;
  }
}

bool IsKeyEvent(DWORD key, const char *kstate, PilotKey f) {
  const Binding &b = kBindings[static_cast<int>(f)];
  return key == b.code && Modifiers(kstate, b.ctrl);
}

bool IsHeld(const char *kstate, PilotKey f) {
  const Binding &b = kBindings[static_cast<int>(f)];
  return KEYDOWN(kstate, b.code) && Modifiers(kstate, b.ctrl);
}

// Ignores the binding's own `ctrl`; for a rotation key, at most one of this and IsHeld is true.
bool IsHeldLowPower(const char *kstate, PilotKey f) {
  const Binding &b = kBindings[static_cast<int>(f)];
  return KEYDOWN(kstate, b.code) && Modifiers(kstate, true);
}

bool IsHeldKey(DWORD key, const char *kstate) {
  for (int f = static_cast<int>(PilotKey::kIncMainThrust); f < static_cast<int>(PilotKey::kCount); ++f) {
    const Binding &b = kBindings[f];
    if (key != b.code) continue;
    // A mismatch must not end the search: plain Numpad+ fails on kIncMainThrust, then matches
    // kFullMainThrust.
    if (Modifiers(kstate, b.ctrl)) return true;
    // Ctrl+Numpad2 passes here, Ctrl+Numpad0 does not.
    if (f >= static_cast<int>(PilotKey::kRcsPitchUp) && Modifiers(kstate, true)) return true;
  }
  return false;
}

}  // namespace sim::nav
