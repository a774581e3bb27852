// The virtual cockpit and the camera: the displays, HUD plate and click areas registered with the simulator,
// the clicks turned into display-button presses or crew commands, the button labels of three displays drawn
// with GDI, and the eye points of the cockpit views.
#include <cstring>

#include "module/kq2_capsule.h"

namespace {

struct EyePoint {
  VECTOR3 offset;  // [m]
  VECTOR3 direction;
};
const int kViewCount = 5;
// By cockpit_view.
const EyePoint kEyePoints[kViewCount] = {
    {{{-0.273, 0.879, 1.815}}, {{0, -0.406, 0.914}}},  // 0
    {{{0.243, 0.879, 1.815}}, {{0, -0.406, 0.914}}},   // 1
    {{{-0.903, 0.516, 1.719}}, {{0, -0.406, 0.914}}},  // 2
    {{{0, 0, 2.0}}, {{0, 0, 1}}},                      // 3
    {{{0, -1.041, 2.355}}, {{0, 0.9, -0.4359}}},       // 4
};
const EyePoint kNoEyePoint = {{{0, 0, 0}}, {{0, 0, 1}}};

const int kCameraKeepMode = 2;  // oapiCameraAttach: leave the internal or external view as it is

// Label areas: the button labels of display 0 are drawn on capsule texture 9, of display 1 on 10, of display 2
// on 7; they share the ids of the displays' click areas, 1, 2 and 3.
struct LabelArea {
  int id;
  DWORD texture;
};
const LabelArea kLabelAreas[] = {{3, 7}, {1, 9}, {2, 10}};
const RECT kLabelRect = {22, 0, 164, 472};  // [px]
const int kLabelMouse = PANEL_MOUSE_LBDOWN | PANEL_MOUSE_LBUP | PANEL_MOUSE_LBPRESSED | PANEL_MOUSE_ONREPLAY;
const int kClickMouse = PANEL_MOUSE_LBDOWN | PANEL_MOUSE_ONREPLAY;

const int kDisplayCount = 7;
const DWORD kDisplayGroups[kDisplayCount] = {64, 66, 65, 60, 61, 62, 63};  // capsule mesh group of each screen
const VCHUDSPEC kHudPlate = {0, 0, {{-0.275, 0.88, 2.296}}, 0.8};          // nmesh set per vessel

// Click areas with their corners: top left, top right, bottom left, bottom right [m].
struct ClickArea {
  int id;
  VECTOR3 corner[4];
};
const ClickArea kClickAreas[] = {
    // Button rows of displays 0 .. 6.
    {1, {{{-0.373, 0.706, 2.302}}, {{-0.187, 0.706, 2.302}}, {{-0.373, 0.594, 2.288}}, {{-0.187, 0.594, 2.288}}}},
    {2, {{{0.186, 0.706, 2.302}}, {{0.372, 0.706, 2.302}}, {{0.186, 0.594, 2.288}}, {{0.372, 0.594, 2.288}}}},
    {3, {{{-0.093, 0.706, 2.302}}, {{0.093, 0.706, 2.302}}, {{-0.093, 0.594, 2.288}}, {{0.093, 0.594, 2.288}}}},
    {4, {{{-0.499, 0.631, 2.293}}, {{-0.4, 0.631, 2.293}}, {{-0.499, 0.575, 2.287}}, {{-0.4, 0.575, 2.287}}}},
    {5, {{{-0.499, 0.723, 2.305}}, {{-0.4, 0.723, 2.305}}, {{-0.499, 0.667, 2.298}}, {{-0.4, 0.667, 2.298}}}},
    {6, {{{0.4, 0.723, 2.305}}, {{0.499, 0.723, 2.305}}, {{0.4, 0.667, 2.298}}, {{0.499, 0.667, 2.298}}}},
    {7, {{{0.4, 0.631, 2.293}}, {{0.499, 0.631, 2.293}}, {{0.4, 0.575, 2.287}}, {{0.499, 0.575, 2.287}}}},
    // Power, mode-select and menu keys of displays 0 .. 2 (side by side) and 3 .. 6 (one above the other).
    {11, {{{-0.314, 0.56, 2.281}}, {{-0.248, 0.56, 2.281}}, {{-0.314, 0.54, 2.281}}, {{-0.248, 0.54, 2.281}}}},
    {12, {{{0.241, 0.56, 2.281}}, {{0.313, 0.56, 2.281}}, {{0.241, 0.54, 2.281}}, {{0.313, 0.54, 2.281}}}},
    {13, {{{-0.042, 0.56, 2.281}}, {{0.042, 0.56, 2.281}}, {{-0.042, 0.54, 2.281}}, {{0.042, 0.54, 2.281}}}},
    {14, {{{-0.522, 0.622, 2.29}}, {{-0.512, 0.622, 2.29}}, {{-0.522, 0.58, 2.285}}, {{-0.512, 0.58, 2.285}}}},
    {15, {{{-0.522, 0.717, 2.302}}, {{-0.512, 0.717, 2.302}}, {{-0.522, 0.675, 2.297}}, {{-0.512, 0.675, 2.297}}}},
    {16, {{{0.512, 0.717, 2.302}}, {{0.522, 0.717, 2.302}}, {{0.512, 0.675, 2.297}}, {{0.522, 0.675, 2.297}}}},
    {17, {{{0.512, 0.622, 2.29}}, {{0.522, 0.622, 2.29}}, {{0.512, 0.58, 2.285}}, {{0.522, 0.58, 2.285}}}},
    // The strip of six panel-button covers, and the panel switch.
    {8, {{{-0.551, 0.5, 2.279}}, {{0.551, 0.5, 2.279}}, {{-0.551, 0.421, 2.269}}, {{0.551, 0.421, 2.269}}}},
    {9, {{{0.287, 0.476, 2.276}}, {{0.31, 0.476, 2.276}}, {{0.287, 0.444, 2.272}}, {{0.31, 0.444, 2.272}}}},
};
// Registered in groups: every area of a group first, then their click quadrilaterals.
const int kClickGroupEnds[] = {7, 14, 15, 16};

// The cover strip has eight cells; the middle two hold no cover. Cell -> Ctrl+digit, 0 for none.
const int kCoverCellDigits[8] = {1, 2, 3, 0, 0, 4, 5, 6};
const int kPanelSwitchDigit = 7;

// Power, mode select and menu of a display.
const DWORD kDisplayKeys[3] = {OAPI_KEY_ESCAPE, OAPI_KEY_F1, OAPI_KEY_GRAVE};

// Button labels on a label surface [px]: six per column, left column first.
const COLORREF kLabelColour = 0xD8FFE1;  // pale green
const int kLabelX[2] = {60, 124};
const int kLabelY0 = 75;
const int kLabelDy = 73;

}  // namespace

void kq2_capsule::SetupCamera() {
  EyePoint eye = kNoEyePoint;
  SetCameraRotationRange(0.9 * PI, 0.9 * PI, 0.45 * PI, 0.45 * PI);
  if (oapiCockpitMode() == COCKPIT_VIRTUAL && cockpit_view >= 0 && cockpit_view < kViewCount)
    eye = kEyePoints[cockpit_view];
  camera_offset = eye.offset;
  SetCameraOffset(camera_offset);
  SetCameraDefaultDirection(eye.direction);
  oapiCameraAttach(GetHandle(), kCameraKeepMode);
  oapiCameraSetCockpitDir(0, 0, false);
}

bool kq2_capsule::clbkLoadGenericCockpit() {
  SetupCamera();
  return true;
}

bool kq2_capsule::clbkLoadVC(int id) {
  // Without the capsule mesh there are no label textures; the areas are registered without a surface.
  SURFHANDLE surface[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (mesh_capsule) surface[i] = oapiGetTextureHandle(mesh_capsule, kLabelAreas[i].texture);
  }
  for (int i = 0; i < 3; ++i) {
    oapiVCRegisterArea(kLabelAreas[i].id, kLabelRect, PANEL_REDRAW_USER, kLabelMouse, PANEL_MAP_BACKGROUND, surface[i]);
  }
  if (id == 0) {
    RegisterClickAreas();
    VCHUDSPEC hud = kHudPlate;
    hud.nmesh = mi_hud();
    oapiVCRegisterHUD(&hud);
    EXTMFDSPEC mfd = {{0, 0, 0, 0}, mi_capsule(), 0, MFD_SHOWMODELABELS, 6, 6, vc_mfd_size / 6, vc_mfd_size / 7};
    for (int i = 0; i < kDisplayCount; ++i) {
      mfd.ngroup = kDisplayGroups[i];
      oapiRegisterMFD(i, &mfd);
    }
  }
  SetupCamera();
  return id == 0;
}

void kq2_capsule::RegisterClickAreas() {
  int first = 0;
  for (int end : kClickGroupEnds) {
    for (int i = first; i < end; ++i) oapiVCRegisterArea(kClickAreas[i].id, PANEL_REDRAW_NEVER, kClickMouse);
    for (int i = first; i < end; ++i) {
      const VECTOR3 *c = kClickAreas[i].corner;
      oapiVCSetAreaClickmode_Quadrilateral(kClickAreas[i].id, c[0], c[1], c[2], c[3]);
    }
    first = end;
  }
}

// The host reports a click inside a quadrilateral as u (left 0 .. right 1) in x and v (top 0 .. bottom 1) in y.
bool kq2_capsule::clbkVCMouseEvent(int id, int event, VECTOR3 &p) {
  const double u = p.x, v = p.y;
  if (id >= 1 && id <= 7) {
    const int button = static_cast<int>(5.99 * v) + 6 * static_cast<int>(1.99 * u);
    oapiProcessMFDButton(id - 1, button, event);
    return true;
  }
  if (id == 8) {
    const int cell = static_cast<int>(7.99 * u);
    if (cell >= 0 && cell < 8 && kCoverCellDigits[cell]) SendControlDigit(kCoverCellDigits[cell]);
    return true;
  }
  if (id == 9) {
    SendControlDigit(kPanelSwitchDigit);
    return true;
  }
  if (id >= 11 && id <= 17) {
    // Displays 0 .. 2 have their three keys side by side, displays 3 .. 6 one above the other.
    const int k = static_cast<int>(2.99 * (id <= 13 ? u : v));
    if (k >= 0 && k < 3) oapiSendMFDKey(id - 11, kDisplayKeys[k]);
    return true;
  }
  return false;
}

// The covers and the switch are crew commands of the keyboard, so a click is sent as the key with Control held.
void kq2_capsule::SendControlDigit(int digit) {
  char kstate[256] = {};
  kstate[OAPI_KEY_LCONTROL] = static_cast<char>(0x80);
  SendBufferedKey(OAPI_KEY_1 + static_cast<DWORD>(digit - 1), true, kstate);
}

bool kq2_capsule::clbkVCRedrawEvent(int id, int /*event*/, SURFHANDLE surf) {
  if (id < 1 || id > 3) return false;
  DrawButtonLabels(surf, id - 1);
  return true;
}

// After a mode change the display's labels are redrawn; displays 3 .. 6 name click areas with nothing to redraw.
void kq2_capsule::clbkMFDMode(int mfd, int /*mode*/) { oapiVCTriggerRedrawArea(-1, mfd + 1); }

void kq2_capsule::DrawButtonLabels(SURFHANDLE surf, int mfd) {
  HDC hDC = oapiGetDC(surf);
  if (!hDC) return;  // no surface to draw on: the label texture did not load
  if (oapiGetMFDMode(mfd) != MFD_NONE) {
    HGDIOBJ previous_font = SelectObject(hDC, hud_font);
    SetTextColor(hDC, kLabelColour);
    SetTextAlign(hDC, TA_CENTER);
    SetBkMode(hDC, TRANSPARENT);
    // Each column ends at its first missing label.
    for (int column = 0; column < 2; ++column) {
      for (int row = 0; row < 6; ++row) {
        const char *label = oapiMFDButtonLabel(mfd, 6 * column + row);
        if (!label) break;
        TextOutA(hDC, kLabelX[column], kLabelY0 + kLabelDy * row, label, static_cast<int>(std::strlen(label)));
      }
    }
    SelectObject(hDC, previous_font);
  }
  oapiReleaseDC(surf, hDC);
}
