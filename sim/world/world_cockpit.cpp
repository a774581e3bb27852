// The World's side of the cockpit: the crew changing the cockpit mode, the virtual cockpit loaded, clicked and
// redrawn on the focus vessel.
#include "sim/vessel/vessel.h"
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
