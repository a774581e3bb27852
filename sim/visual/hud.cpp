// The HUD surface, and the World drawing the focus vessel's HUD on it.
#include "sim/visual/hud.h"

#include "sim/vessel/vessel.h"
#include "sim/world/world.h"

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

HudFrame World::DrawHud(int mode) {
  HudFrame frame;
  frame.t = simt_;
  frame.cockpit_mode = cockpit_.mode;
  frame.spec = HudPaintSpec(config_.hud_width, config_.hud_height);
  ::Vessel *v = Find(focus_);
  if (!v || !v->Interface() || v->Interface()->Version() < 2) return frame;
  RecordingSketchpad skp;
  frame.drawn = true;
  frame.result = static_cast<VESSEL3 *>(v->Interface())->clbkDrawHUD(mode, &frame.spec, &skp);
  frame.texts = skp.TakeTexts();
  return frame;
}

void World::DrawFrameHud() {
  if (config_.draw_hud) hud_ = DrawHud();
}

}  // namespace sim
