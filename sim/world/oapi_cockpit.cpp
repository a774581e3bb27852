// The SDK's cockpit, camera, virtual-cockpit, display and surface-drawing functions, on the live World.
#include <OrbiterAPI.h>

#include <string>

#include "sim/platform/platform.h"
#include "sim/vessel/vessel.h"
#include "sim/visual/mesh.h"
#include "sim/world/world.h"

using sim::LiveWorld;

namespace {

// Null when nothing has the focus, when the focus handle is no longer a live vessel, or when the
// vessel offers no VESSEL2 interface, so the result has to be tested before a callback is made.
VESSEL2 *FocusCallbacks(sim::World &w) {
  ::Vessel *v = w.Find(w.Focus());
  return v ? v->Interface2() : nullptr;
}

// The display number is used as an index unchecked, so callers must have tested it. Setting the
// mode a display already has does nothing, and the module gets no callback for it.
void SetMfdMode(sim::World &w, int mfd, int mode) {
  sim::MfdDisplay &m = w.cockpit().mfds[mfd];
  if (m.mode == mode) return;
  // Switching off is not remembered as a mode: last_mode keeps what was shown before, for the
  // escape key to bring back.
  if (mode != MFD_NONE) m.last_mode = mode;
  m.mode = mode;
  // The new mode is stored before the callback, so a module that asks oapiGetMFDMode from inside
  // it gets the new answer.
  if (VESSEL2 *v2 = FocusCallbacks(w)) v2->clbkMFDMode(mfd, mode);
}

}  // namespace

int oapiCockpitMode() {
  sim::World *w = LiveWorld("oapiCockpitMode");
  return w ? w->cockpit().mode : COCKPIT_GENERIC;
}

void oapiCameraAttach(OBJHANDLE hObj, int mode) {
  sim::World *w = LiveWorld("oapiCameraAttach");
  if (!w) return;
  // A refused handle leaves target, mode and call count as they were.
  if (!w->Find(hObj) && !w->IsEarth(hObj)) return w->Log("oapiCameraAttach: not an object");
  sim::CameraState &c = w->cockpit().camera;
  c.target = hObj;
  // Another value than 0 or 1 still changes the target but keeps the current mode; the call is
  // counted too.
  if (mode == 0 || mode == 1) c.mode = mode;
  ++c.attach_calls;
}

void oapiCameraSetCockpitDir(double polar, double azimuth, bool transition) {
  sim::World *w = LiveWorld("oapiCameraSetCockpitDir");
  if (!w) return;
  sim::CameraState &c = w->cockpit().camera;
  // The angles are stored as given, neither wrapped nor limited.
  c.polar = polar;
  c.azimuth = azimuth;
  c.transition = transition;
}

void oapiVCRegisterArea(int id, const RECT &tgtrect, int draw_event, int mouse_event, int bkmode, SURFHANDLE tgt) {
  sim::World *w = LiveWorld("oapiVCRegisterArea");
  if (!w) return;
  sim::VcArea a;
  a.id = id;
  a.rect = tgtrect;
  a.draw_event = draw_event;
  a.mouse_event = mouse_event;
  a.bkmode = bkmode;
  a.surface = tgt;
  // A rectangle with left 10, right 110, top 0 and bottom 50 gives a surface of 100 by 50; an
  // empty or inverted one gives none.
  const long width = tgtrect.right - tgtrect.left, height = tgtrect.bottom - tgtrect.top;
  // Only the low byte is compared, so flags set above it do not hide PANEL_REDRAW_NEVER.
  if ((draw_event & 0xFF) != PANEL_REDRAW_NEVER && width > 0 && height > 0) {
    // With PANEL_MAP_DIRECT the module draws straight on the target; otherwise the area gets a
    // surface of its own, as large as the rectangle.
    a.drawing = bkmode == PANEL_MAP_DIRECT
                    ? tgt
                    : w->platform().meshes().CreateSurface(static_cast<UINT>(width), static_cast<UINT>(height));
  }
  // An id registered before is not replaced: the new area is added after it.
  w->cockpit().areas.push_back(a);
}

void oapiVCRegisterArea(int id, int draw_event, int mouse_event) {
  // The zero rectangle makes width and height 0, so no drawing surface is created whatever
  // draw_event says.
  oapiVCRegisterArea(id, _R(0, 0, 0, 0), draw_event, mouse_event, PANEL_MAP_NONE, nullptr);
}

void oapiVCSetAreaClickmode_Quadrilateral(int id, const VECTOR3 &p1, const VECTOR3 &p2, const VECTOR3 &p3,
                                          const VECTOR3 &p4) {
  sim::World *w = LiveWorld("oapiVCSetAreaClickmode_Quadrilateral");
  if (!w) return;
  // The area must have been registered first. The corners are stored in the order given, with no
  // test that they lie in one plane.
  sim::VcArea *a = w->cockpit().FindLastArea(id);
  if (!a) return w->Log("oapiVCSetAreaClickmode_Quadrilateral: no area " + std::to_string(id));
  a->quadrilateral = true;
  a->corners[0] = p1;
  a->corners[1] = p2;
  a->corners[2] = p3;
  a->corners[3] = p4;
}

void oapiVCTriggerRedrawArea(int vc_id, int area_id) {
  sim::World *w = LiveWorld("oapiVCTriggerRedrawArea");
  if (!w) return;
  // Nothing is drawn here: the same pair goes into both lists, without a test that such an area
  // exists.
  w->cockpit().redraw_requests.push_back({vc_id, area_id});
  w->cockpit().redraws.push_back({vc_id, area_id});
}

void oapiVCRegisterHUD(const VCHUDSPEC *spec) {
  sim::World *w = LiveWorld("oapiVCRegisterHUD");
  if (!w) return;
  // A null spec withdraws the registration but leaves the last HUD data in place, so hud is
  // meaningful only while hud_registered is set.
  w->cockpit().hud_registered = spec != nullptr;
  if (spec) w->cockpit().hud = *spec;
}

void oapiRegisterMFD(int mfd, const EXTMFDSPEC *spec) {
  sim::World *w = LiveWorld("oapiRegisterMFD");
  if (!w) return;
  // The range test guards the index below: 0 to MAXMFD - 1 pass. A null spec is refused and does
  // not unregister the display.
  if (mfd < 0 || mfd >= MAXMFD || !spec) return w->Log("oapiRegisterMFD: refused display " + std::to_string(mfd));
  sim::MfdDisplay &m = w->cockpit().mfds[mfd];
  m.registered = true;
  m.spec = *spec;
}

int oapiGetMFDMode(int mfd) {
  sim::World *w = LiveWorld("oapiGetMFDMode");
  if (!w || !w->cockpit().MfdPresent(mfd)) return MFD_NONE;
  return w->cockpit().mfds[mfd].mode;
}

const char *oapiMFDButtonLabel(int mfd, int bt) {
  sim::World *w = LiveWorld("oapiMFDButtonLabel");
  if (!w || !w->cockpit().MfdPresent(mfd)) return nullptr;
  return sim::MfdButtonLabel(w->cockpit().mfds[mfd].mode, bt);
}

bool oapiProcessMFDButton(int mfd, int bt, int event) {
  sim::World *w = LiveWorld("oapiProcessMFDButton");
  if (!w) return false;
  // A button counts as accepted when the display's current mode has a label for it. MfdPresent
  // stands first so that the array is not indexed for a display it turns down.
  const bool accepted = w->cockpit().MfdPresent(mfd) && sim::MfdButtonLabel(w->cockpit().mfds[mfd].mode, bt);
  // Refused presses are recorded as well, with accepted false; the event is noted but does not
  // affect the answer.
  w->cockpit().button_presses.push_back({w->SimTime(), mfd, bt, event, accepted});
  return accepted;
}

int oapiSendMFDKey(int mfd, DWORD key) {
  sim::World *w = LiveWorld("oapiSendMFDKey");
  if (!w) return 0;
  const bool present = w->cockpit().MfdPresent(mfd);
  w->cockpit().keys.push_back({w->SimTime(), mfd, key, present});
  if (!present) return 0;
  const sim::MfdDisplay &m = w->cockpit().mfds[mfd];
  if (key == OAPI_KEY_ESCAPE) {
    // Escape toggles the display: from a mode to MFD_NONE, and from there back to last_mode, which
    // SetMfdMode saved.
    SetMfdMode(*w, mfd, m.mode == MFD_NONE ? m.last_mode : MFD_NONE);
  } else if (key == OAPI_KEY_F1 && m.mode != MFD_NONE) {
    // Steps through modes 1 to BUILTIN_MFD_MODES and wraps: with N modes, N - 1 gives N, and N
    // gives N % N + 1 = 1. A display that is off ignores the key.
    SetMfdMode(*w, mfd, m.mode % BUILTIN_MFD_MODES + 1);
  }
  // Any key sent to a present display is answered with 1, even one that changed nothing.
  return 1;
}

HDC oapiGetDC(SURFHANDLE surf) {
  sim::World *w = LiveWorld("oapiGetDC");
  if (!w) return nullptr;
  // The client locks a surface's pixels to lend a device context on it; a block-compressed texture, loaded
  // as it is, has none to lock.
  if (const sim::Texture *t = w->platform().meshes().FindTexture(surf); t && t->image.format.rfind("DXT", 0) == 0) {
    // rfind from position 0 matches only at the start of the name, so DXT1 and DXT5 both end here.
    w->Log("oapiGetDC: " + t->file + " is block-compressed (" + t->image.format + "): nothing can be drawn on it");
    return nullptr;
  }
  return w->platform().gdi().GetDC(surf);
}

void oapiReleaseDC(SURFHANDLE surf, HDC hDC) {
  sim::World *w = LiveWorld("oapiReleaseDC");
  if (w) w->platform().gdi().ReleaseDC(surf, hDC);
}
