// What a vessel registered for its cockpit, as records the tests read: the cockpit mode the World was told,
// the camera, the virtual-cockpit areas, the VC HUD, the multifunction displays (a small stand-in of the
// built-in modes: power, mode, button labels), and redraw requests.
//
// Choices of the stand-in, where the real simulator's cockpit is not needed headless:
//  - oapiCockpitMode answers COCKPIT_GENERIC (the real simulator's cockpit when a scenario names none)
//    until the runner or a test says otherwise (World::SetCockpitMode).
//  - An MFD is present when a vessel registered it (oapiRegisterMFD) or, for MFD_LEFT and MFD_RIGHT, in the
//    generic cockpit. Every display starts switched off (MFD_NONE). oapiSendMFDKey: OAPI_KEY_ESCAPE switches
//    it on (to its last mode, MFD_ORBIT at first) or off; OAPI_KEY_F1 selects the next built-in mode
//    (ORBIT .. COMMS, then round); other keys are accepted and do nothing. Each change of mode calls the
//    focus vessel's clbkMFDMode.
//  - Every oapiVCRegisterArea is kept, also one under an id registered before: a display's label surface and
//    its click area may share an id. The quadrilateral goes to the latest registration of the id; a click is
//    delivered (once) when a registration of its id takes that mouse event, and a redraw goes to every
//    registration of the id that has a redraw event, each with its own surface.
//  - As the simulator's core does, an area with a redraw event is redrawn on a surface of its rectangle's size
//    that the core makes for it (the target itself for PANEL_MAP_DIRECT); after a redraw that returns true the
//    core copies that surface into the target at the rectangle's top left. The stand-in has no pixels: what a
//    copy brings are the texts drawn on the area's surface, kept with the area in the target's pixels. A
//    block-compressed target takes no copy (one log line an area), as a client cannot write into one.
//  - oapiVCTriggerRedrawArea is honoured at the end of the frame, for the VC loaded (vc_id -1 or its id):
//    clbkVCRedrawEvent(area, PANEL_REDRAW_USER, surface) on the focus vessel.
#pragma once

#include <DrawAPI.h>
#include <OrbiterAPI.h>

#include <array>
#include <string>
#include <vector>

namespace sim {

// A text drawn on an area's surface and copied into its target: the position in the target's pixels.
struct AreaText {
  int x = 0, y = 0;  // [px] where the text was put, as TextOut's x and y with `align`
  std::string text;
  COLORREF colour = 0;
  UINT align = 0;
  int font_height = 0;  // as the font was made (negative: the character height)
  std::string face;
};

struct VcArea {
  int id = 0;
  RECT rect = {0, 0, 0, 0};
  int draw_event = PANEL_REDRAW_NEVER;
  int mouse_event = PANEL_MOUSE_IGNORE;
  int bkmode = PANEL_MAP_NONE;
  SURFHANDLE surface = nullptr;  // the target, as registered
  SURFHANDLE drawing = nullptr;  // what a redraw is handed; null for an area that is never redrawn
  std::vector<AreaText> copied;  // on the target since the last copy
  bool copy_refused = false;     // the target is block-compressed (told once)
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

  // The first and the last registration of an id.
  VcArea *FindArea(int id);
  const VcArea *FindArea(int id) const;
  VcArea *FindLastArea(int id);
  bool MfdPresent(int mfd) const;
  // Forgets what the virtual cockpit registered: areas, HUD and displays.
  void LeaveVirtualCockpit();
};

// The label of button `bt` of a display in `mode`, or nullptr (no such button, display off).
const char *MfdButtonLabel(int mode, int bt);

}  // namespace sim
