// The World drawing the focus vessel's HUD on a recording surface.
#include "sim/vessel/vessel.h"
#include "sim/visual/hud.h"
#include "sim/world/world.h"

namespace sim {

HudFrame World::DrawHud(int mode) {
  HudFrame frame;
  frame.t = simt_;
  frame.cockpit_mode = cockpit_.mode;
  frame.spec = HudPaintSpec(config_.hud_width, config_.hud_height);
  ::Vessel *v = Find(focus_);
  // The cast to VESSEL3 below needs interface version 2 or higher; without one, the frame goes
  // back with only time, cockpit mode and spec filled in.
  if (!v || !v->Interface() || v->Interface()->Version() < 2) return frame;
  RecordingSketchpad skp;
  frame.drawn = true;
  frame.result = static_cast<VESSEL3 *>(v->Interface())->clbkDrawHUD(mode, &frame.spec, &skp);
  frame.texts = skp.TakeTexts();
  return frame;
}

void World::DrawFrameHud() {
  // Draws in DrawHud's default mode, HUD_ORBIT; with draw_hud off, hud_ stays as it was.
  if (config_.draw_hud) hud_ = DrawHud();
}

}  // namespace sim
