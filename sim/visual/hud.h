// The HUD drawing surface the stand-in lends the focus vessel: a Sketchpad that records every text with its
// position and colour, the HUD's size, and the frames drawn.
//
// Choices of the stand-in, where the real simulator's HUD is not needed headless:
//  - The standard HUD elements (VESSEL3::clbkDrawHUD) draw nothing; only what the vessel writes is recorded.
//  - The HUDPAINTSPEC of a W x H surface has its centre at (W/2, H/2), Scale = H pixels and Markersize = H/50.
//  - The surface starts with green text (0x00FF00), the simulator's default HUD colour.
//  - With WorldConfig::draw_hud the HUD is drawn at the end of every frame, otherwise when asked for.
#pragma once

#include <DrawAPI.h>
#include <OrbiterAPI.h>

#include <string>
#include <vector>

namespace sim {

struct HudText {
  int x, y;  // [px]
  std::string text;
  DWORD colour;  // 0xBBGGRR
};

// One HUD drawn by World::DrawHud.
struct HudFrame {
  bool drawn = false;   // a VESSEL3 focus vessel was asked
  bool result = false;  // what clbkDrawHUD returned
  double t = 0;         // [s] simulation time of the drawing
  int cockpit_mode = COCKPIT_GENERIC;
  HUDPAINTSPEC spec = {};
  std::vector<HudText> texts;
};

// What the simulator hands clbkDrawHUD for a HUD of w x h pixels.
HUDPAINTSPEC HudPaintSpec(int w, int h);

// A drawing surface that keeps every text drawn on it.
class RecordingSketchpad : public oapi::Sketchpad {
 public:
  RecordingSketchpad() : oapi::Sketchpad(nullptr) {}
  DWORD SetTextColor(DWORD col) override;
  bool Text(int x, int y, const char *str, int len) override;
  const std::vector<HudText> &texts() const { return texts_; }
  std::vector<HudText> TakeTexts() { return std::move(texts_); }

 private:
  DWORD colour_ = 0x00FF00;
  std::vector<HudText> texts_;
};

}  // namespace sim
