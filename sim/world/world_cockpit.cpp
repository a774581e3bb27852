// The World's side of the cockpit: the crew changing the cockpit mode, the virtual cockpit loaded, clicked and
// redrawn on the focus vessel.
#include "sim/platform/platform.h"
#include "sim/vessel/vessel.h"
#include "sim/visual/mesh.h"
#include "sim/world/world.h"

namespace sim {

bool World::LoadVirtualCockpit(int id) {
  ::Vessel *v = Find(focus_);
  VESSEL2 *v2 = v ? v->Interface2() : nullptr;
  cockpit_.LeaveVirtualCockpit();
  if (!v2) return false;
  const bool loaded = v2->clbkLoadVC(id);
  if (!loaded) return false;
  cockpit_.vc_id = id;
  const size_t n = cockpit_.areas.size();
  for (size_t i = 0; i < n; ++i) {
    // As the simulator's first redraw: every area that is ever redrawn, whatever its events.
    if ((cockpit_.areas[i].draw_event & 0xFF) != PANEL_REDRAW_NEVER) RedrawArea(*v2, i, PANEL_REDRAW_INIT);
  }
  return true;
}

bool World::RedrawArea(VESSEL2 &v2, size_t index, int event) {
  const VcArea a = cockpit_.areas[index];  // a copy: the callback may register areas
  Gdi &gdi = platform().gdi();
  const size_t dcs_before = gdi.DcCount();
  const bool handled = v2.clbkVCRedrawEvent(a.id, event, a.drawing);
  if (!handled || !a.drawing || !a.surface) return handled;
  const Texture *target = platform().meshes().FindTexture(a.surface);
  if (target && target->image.format.rfind("DXT", 0) == 0) {
    if (!a.copy_refused) {
      Log("VC area " + std::to_string(a.id) + ": " + target->file + " is block-compressed (" + target->image.format +
          "): the area's surface cannot be copied into it");
    }
    cockpit_.areas[index].copy_refused = true;
    return handled;
  }
  // Background modes give the area its background again before each redraw: the copy replaces what was there.
  const bool restored = a.bkmode != PANEL_MAP_NONE && a.bkmode != PANEL_MAP_DIRECT;
  const int dx = a.bkmode == PANEL_MAP_DIRECT ? 0 : a.rect.left, dy = a.bkmode == PANEL_MAP_DIRECT ? 0 : a.rect.top;
  std::vector<AreaText> copied = restored ? std::vector<AreaText>{} : a.copied;
  for (const Gdi::Text &t : gdi.TextSince(a.drawing, dcs_before)) {
    copied.push_back({t.x + dx, t.y + dy, t.text, t.colour, t.align, t.font ? t.font->height : 0,
                      t.font ? t.font->face : std::string()});
  }
  cockpit_.areas[index].copied = std::move(copied);
  return handled;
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
  // Chosen first: the callback may register areas.
  std::vector<size_t> chosen;
  for (size_t i = 0; i < cockpit_.areas.size(); ++i) {
    if (cockpit_.areas[i].id == area_id && cockpit_.areas[i].draw_event != PANEL_REDRAW_NEVER) chosen.push_back(i);
  }
  bool handled = false;
  for (size_t i : chosen) handled |= RedrawArea(*v2, i, event);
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
