// The HUD surface: what a vessel draws on it, recorded.
#include "sim/visual/hud.h"

namespace sim {

HUDPAINTSPEC HudPaintSpec(int w, int h) { return {w, h, w / 2, h / 2, static_cast<double>(h), h / 50}; }

DWORD RecordingSketchpad::SetTextColor(DWORD col) {
  DWORD old = colour_;
  colour_ = col;
  return old;
}

bool RecordingSketchpad::Text(int x, int y, const char *str, int len) {
  if (!str || len < 0) return false;
  texts_.push_back({x, y, std::string(str, static_cast<size_t>(len)), colour_});
  return true;
}

}  // namespace sim
