// A visual of the capsule coming and going: its device meshes are taken when it is created and given up when
// it is destroyed, so that no device-mesh step ever reaches a visual that no longer exists.
#include "module/kq2_capsule.h"

namespace {

const double kParachuteDescentSize = 32.0;  // [m] the vessel's size under the chutes

}  // namespace

void kq2_capsule::clbkVisualCreated(VISHANDLE vis, int /*refcount*/) {
  devmesh_mains_cover = GetDevMesh(vis, mi_mains_cover());
  devmesh_drogue_cover = GetDevMesh(vis, mi_drogue_cover());
  devmesh_capsule = GetDevMesh(vis, mi_capsule());
  if (trunk_jettisoned == 0) devmesh_trunk = GetDevMesh(vis, mi_trunk());
  if (reentry_level > 0.5 || glow_level > 0) UpdateGlow();
  for (int i = 0; i < crew_count; ++i) devmesh_crew[i] = GetDevMesh(vis, static_cast<UINT>(i));
  if (cabin_night == 1) {
    SetCabinNight();
  } else {
    SetCabinDay();
  }
  if (landed == 0 && drogue_state < DROGUE_STOWED) SetSize(kParachuteDescentSize);
}

void kq2_capsule::clbkVisualDestroyed(VISHANDLE /*vis*/, int /*refcount*/) {
  devmesh_mains_cover = nullptr;
  devmesh_drogue_cover = nullptr;
  devmesh_capsule = nullptr;
  devmesh_trunk = nullptr;
  for (DEVMESHHANDLE &mesh : devmesh_crew) mesh = nullptr;
}
