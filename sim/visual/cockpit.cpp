// The SDK's cockpit, camera, virtual-cockpit, MFD and surface-drawing functions, and the World's side of
// the virtual cockpit and the HUD.
#include "sim/visual/cockpit.h"

#include <cstdio>

#include "sim/platform/platform.h"
#include "sim/vessel/vessel.h"
#include "sim/world/world.h"

namespace sim {

VcArea *Cockpit::FindArea(int id) {
  for (VcArea &a : areas) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

const VcArea *Cockpit::FindArea(int id) const { return const_cast<Cockpit *>(this)->FindArea(id); }

VcArea *Cockpit::FindLastArea(int id) {
  for (auto a = areas.rbegin(); a != areas.rend(); ++a) {
    if (a->id == id) return &*a;
  }
  return nullptr;
}

void Cockpit::LeaveVirtualCockpit() {
  vc_id = -1;
  areas.clear();
  hud_registered = false;
  for (MfdDisplay &m : mfds) m.registered = false;
}

bool Cockpit::MfdPresent(int mfd) const {
  if (mfd < 0 || mfd >= MAXMFD) return false;
  return mfds[mfd].registered || (mode == COCKPIT_GENERIC && (mfd == MFD_LEFT || mfd == MFD_RIGHT));
}

const char *MfdButtonLabel(int mode, int bt) {
  static const char *const kOrbit[] = {"REF", "TGT", "DST", "PRJ", "FRM", "MOD", "DSP", "HYP"};
  static const char *const kSurface[] = {"REF", "ALT", "SPD", "VSP"};
  static const char *const kMap[] = {"REF", "TGT", "ZM-", "ZM+", "TRK"};
  // The docking mode's right column starts after two empty buttons, as a display with gaps may.
  static const char *const kDocking[] = {"NAV", "TGT", "REF", "XPD", nullptr, nullptr, "HUD", "RNG"};
  static const char *const kGeneric[] = {"MOD", "SEL"};
  const char *const *labels = nullptr;
  int n = 0;
  switch (mode) {
    case MFD_NONE:
      return nullptr;
    case MFD_ORBIT:
      labels = kOrbit, n = 8;
      break;
    case MFD_SURFACE:
      labels = kSurface, n = 4;
      break;
    case MFD_MAP:
      labels = kMap, n = 5;
      break;
    case MFD_DOCKING:
      labels = kDocking, n = 8;
      break;
    default:
      labels = kGeneric, n = 2;
      break;
  }
  return bt >= 0 && bt < n ? labels[bt] : nullptr;
}

// --- The World's side --------------------------------------------------------------------------------------

bool World::LoadVirtualCockpit(int id) {
  ::Vessel *v = Find(focus_);
  VESSEL2 *v2 = v ? v->Interface2() : nullptr;
  cockpit_.LeaveVirtualCockpit();
  if (!v2) return false;
  const bool loaded = v2->clbkLoadVC(id);
  if (!loaded) return false;
  cockpit_.vc_id = id;
  const std::vector<VcArea> areas = cockpit_.areas;
  for (const VcArea &a : areas) {
    if ((a.draw_event & PANEL_REDRAW_INIT) == PANEL_REDRAW_INIT)
      v2->clbkVCRedrawEvent(a.id, PANEL_REDRAW_INIT, a.surface);
  }
  return true;
}

bool World::EnterCockpit(int mode) {
  cockpit_.mode = mode;
  if (mode == COCKPIT_VIRTUAL) return LoadVirtualCockpit(0);
  cockpit_.LeaveVirtualCockpit();
  ::Vessel *v = Find(focus_);
  VESSEL2 *v2 = v ? v->Interface2() : nullptr;
  if (mode == COCKPIT_GENERIC) return v2 && v2->clbkLoadGenericCockpit();
  return true;
}

bool World::ClickVirtualCockpit(int area_id, int event, VECTOR3 p) {
  ::Vessel *v = Find(focus_);
  VESSEL2 *v2 = v ? v->Interface2() : nullptr;
  if (!v2 || cockpit_.vc_id < 0) return false;
  bool wanted = false;
  for (const VcArea &a : cockpit_.areas) wanted |= a.id == area_id && (a.mouse_event & event & ~PANEL_MOUSE_ONREPLAY);
  if (!wanted) return false;
  return v2->clbkVCMouseEvent(area_id, event, p);
}

bool World::RedrawVirtualCockpitArea(int area_id, int event) {
  ::Vessel *v = Find(focus_);
  VESSEL2 *v2 = v ? v->Interface2() : nullptr;
  if (!v2) return false;
  // Copied first: the callback may register areas.
  std::vector<SURFHANDLE> surfaces;
  for (const VcArea &a : cockpit_.areas) {
    if (a.id == area_id && a.draw_event != PANEL_REDRAW_NEVER) surfaces.push_back(a.surface);
  }
  bool handled = false;
  for (SURFHANDLE surface : surfaces) handled |= v2->clbkVCRedrawEvent(area_id, event, surface);
  return handled;
}

void World::ProcessRedrawRequests() {
  std::vector<RedrawRequest> requests;
  requests.swap(cockpit_.redraw_requests);
  for (const RedrawRequest &r : requests) {
    if (cockpit_.vc_id < 0 || (r.vc_id != -1 && r.vc_id != cockpit_.vc_id)) continue;
    RedrawVirtualCockpitArea(r.area_id, PANEL_REDRAW_USER);
  }
}

}  // namespace sim

// ---------------------------------------------------------------------------------------------------------
// SDK functions
// ---------------------------------------------------------------------------------------------------------

using sim::LiveWorld;

namespace {

VESSEL2 *FocusCallbacks(sim::World &w) {
  ::Vessel *v = w.Find(w.Focus());
  return v ? v->Interface2() : nullptr;
}

void SetMfdMode(sim::World &w, int mfd, int mode) {
  sim::MfdDisplay &m = w.cockpit().mfds[mfd];
  if (m.mode == mode) return;
  if (mode != MFD_NONE) m.last_mode = mode;
  m.mode = mode;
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
  if (!w->Find(hObj) && !w->IsEarth(hObj)) return w->Log("oapiCameraAttach: not an object");
  sim::CameraState &c = w->cockpit().camera;
  c.target = hObj;
  if (mode == 0 || mode == 1) c.mode = mode;
  ++c.attach_calls;
}

void oapiCameraSetCockpitDir(double polar, double azimuth, bool transition) {
  sim::World *w = LiveWorld("oapiCameraSetCockpitDir");
  if (!w) return;
  sim::CameraState &c = w->cockpit().camera;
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
  w->cockpit().areas.push_back(a);
}

void oapiVCRegisterArea(int id, int draw_event, int mouse_event) {
  oapiVCRegisterArea(id, _R(0, 0, 0, 0), draw_event, mouse_event, PANEL_MAP_NONE, nullptr);
}

void oapiVCSetAreaClickmode_Quadrilateral(int id, const VECTOR3 &p1, const VECTOR3 &p2, const VECTOR3 &p3,
                                          const VECTOR3 &p4) {
  sim::World *w = LiveWorld("oapiVCSetAreaClickmode_Quadrilateral");
  if (!w) return;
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
  w->cockpit().redraw_requests.push_back({vc_id, area_id});
  w->cockpit().redraws.push_back({vc_id, area_id});
}

void oapiVCRegisterHUD(const VCHUDSPEC *spec) {
  sim::World *w = LiveWorld("oapiVCRegisterHUD");
  if (!w) return;
  w->cockpit().hud_registered = spec != nullptr;
  if (spec) w->cockpit().hud = *spec;
}

void oapiRegisterMFD(int mfd, const EXTMFDSPEC *spec) {
  sim::World *w = LiveWorld("oapiRegisterMFD");
  if (!w) return;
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
  const bool accepted = w->cockpit().MfdPresent(mfd) && sim::MfdButtonLabel(w->cockpit().mfds[mfd].mode, bt);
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
    SetMfdMode(*w, mfd, m.mode == MFD_NONE ? m.last_mode : MFD_NONE);
  } else if (key == OAPI_KEY_F1 && m.mode != MFD_NONE) {
    SetMfdMode(*w, mfd, m.mode % BUILTIN_MFD_MODES + 1);
  }
  return 1;
}

HDC oapiGetDC(SURFHANDLE surf) {
  sim::World *w = LiveWorld("oapiGetDC");
  return w ? w->platform().gdi().GetDC(surf) : nullptr;
}

void oapiReleaseDC(SURFHANDLE surf, HDC hDC) {
  sim::World *w = LiveWorld("oapiReleaseDC");
  if (w) w->platform().gdi().ReleaseDC(surf, hDC);
}
