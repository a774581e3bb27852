// What a vessel registered for its cockpit, as records the tests read: the cockpit mode the World was told,
// the camera, the virtual-cockpit areas, the VC HUD, the multifunction displays (a small stand-in of the
// built-in modes: power, mode, button labels), redraw requests, and a drawing surface that records the HUD.
//
// Choices of the stand-in, where the real simulator's cockpit is not needed headless:
//  - oapiCockpitMode answers COCKPIT_GENERIC (the real simulator's cockpit when a scenario names none)
//    until the runner or a test says otherwise (World::SetCockpitMode).
//  - An MFD is present when a vessel registered it (oapiRegisterMFD) or, for MFD_LEFT and MFD_RIGHT, in the
//    generic cockpit. Every display starts switched off (MFD_NONE). oapiSendMFDKey: OAPI_KEY_ESCAPE switches
//    it on (to its last mode, MFD_ORBIT at first) or off; OAPI_KEY_F1 selects the next built-in mode
//    (ORBIT .. COMMS, then round); other keys are accepted and do nothing. Each change of mode calls the
//    focus vessel's clbkMFDMode.
//  - oapiVCTriggerRedrawArea is honoured at the end of the frame, for the VC loaded (vc_id -1 or its id):
//    clbkVCRedrawEvent(area, PANEL_REDRAW_USER, surface) on the focus vessel.
#pragma once

#include <DrawAPI.h>
#include <OrbiterAPI.h>

#include <array>
#include <string>
#include <vector>

namespace sim {

struct VcArea {
  int id = 0;
  RECT rect = {0, 0, 0, 0};
  int draw_event = PANEL_REDRAW_NEVER;
  int mouse_event = PANEL_MOUSE_IGNORE;
  int bkmode = PANEL_MAP_NONE;
  SURFHANDLE surface = nullptr;
  bool quadrilateral = false;  // click mode set with oapiVCSetAreaClickmode_Quadrilateral
  VECTOR3 corners[4] = {};     // top-left, top-right, bottom-left, bottom-right
};

struct MfdDisplay {
  bool registered = false;  // by oapiRegisterMFD
  EXTMFDSPEC spec = {};
  int mode = MFD_NONE;
  int last_mode = MFD_ORBIT;  // the mode it returns to when switched on
};

struct MfdButtonPress {
  double t;  // [s]
  int mfd, button, event;
  bool accepted;
};

struct MfdKey {
  double t;  // [s]
  int mfd;
  DWORD key;
  bool accepted;
};

struct RedrawRequest {
  int vc_id;
  int area_id;
};

struct CameraState {
  OBJHANDLE target = nullptr;  // last oapiCameraAttach target
  int mode = 0;                // 0 internal (cockpit), 1 external
  int attach_calls = 0;
  double polar = 0, azimuth = 0;  // [rad] last oapiCameraSetCockpitDir
  bool transition = false;
};

struct HudText {
  int x, y;  // [px]
  std::string text;
  DWORD colour;  // 0xBBGGRR
};

// One HUD drawn by World::DrawHud.
struct HudFrame {
  bool drawn = false;   // a VESSEL3 focus vessel was asked
  bool result = false;  // what clbkDrawHUD returned
  HUDPAINTSPEC spec = {};
  std::vector<HudText> texts;
};

struct Cockpit {
  int mode = COCKPIT_GENERIC;
  int vc_id = -1;             // the virtual cockpit loaded; -1: none
  std::vector<VcArea> areas;  // in registration order
  bool hud_registered = false;
  VCHUDSPEC hud = {};
  std::array<MfdDisplay, MAXMFD> mfds;
  std::vector<MfdButtonPress> button_presses;
  std::vector<MfdKey> keys;
  std::vector<RedrawRequest> redraw_requests;  // pending until the end of the frame
  std::vector<RedrawRequest> redraws;          // every redraw request seen, in order
  CameraState camera;

  VcArea *FindArea(int id);
  const VcArea *FindArea(int id) const;
  bool MfdPresent(int mfd) const;
};

// The label of button `bt` of a display in `mode`, or nullptr (no such button, display off).
const char *MfdButtonLabel(int mode, int bt);

// A drawing surface that keeps every text drawn on it.
class RecordingSketchpad : public oapi::Sketchpad {
 public:
  RecordingSketchpad() : oapi::Sketchpad(nullptr) {}
  DWORD SetTextColor(DWORD col) override;
  bool Text(int x, int y, const char *str, int len) override;
  const std::vector<HudText> &texts() const { return texts_; }

 private:
  DWORD colour_ = 0x00FF00;
  std::vector<HudText> texts_;
};

}  // namespace sim
