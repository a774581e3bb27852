// Cabin lighting: the day and the night look of the cabin, on the mesh templates (for every later visual) and
// on the device meshes of the visual there is now.
#include "module/kq2_capsule.h"

namespace {

const int kCabinMaterialCount = 4;
const DWORD kCabinMaterials[kCabinMaterialCount] = {0, 14, 17, 21};  // capsule mesh material indices
const DWORD kPanelTexture = 6;                                       // capsule mesh texture indices
const DWORD kVcTexture = 5;

// Of the crew figures only the glow changes; their other colours stay as the mesh has them.
const int kCrewMaterialCount = 2;

}  // namespace

struct kq2_capsule::CabinLook {
  MATERIAL capsule[kCabinMaterialCount];      // every value written, in the order of kCabinMaterials
  COLOUR4 crew_emissive[kCrewMaterialCount];  // red, green and blue only
  SURFHANDLE kq2_capsule::*panel_texture;
  SURFHANDLE kq2_capsule::*vc_texture;
};

void kq2_capsule::ToggleCabinLighting() {
  if (cabin_night == 0) {
    cabin_night = 1;
    SetCabinNight();
  } else if (cabin_night == 1) {
    cabin_night = 0;
    SetCabinDay();
  }
}

// MATERIAL: diffuse, ambient, specular, emissive (r, g, b, a), specular power.
void kq2_capsule::SetCabinNight() {
  static const CabinLook kNight = {
      {
          {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 128},
          {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 5},
          {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0.106f, 0.116f, 0.146f, 1}, 22.9053f},
          {{0, 0, 0, 0.5f}, {0, 0, 0, 0.773684f}, {0, 0, 0, 0.773684f}, {0, 0, 0, 1}, 128},
      },
      {{0.118f, 0.128f, 0.162f, 0}, {0, 0, 0, 0}},
      &kq2_capsule::tex_panel_n,
      &kq2_capsule::tex_vc_n,
  };
  ApplyCabinLook(kNight);
}

void kq2_capsule::SetCabinDay() {
  static const CabinLook kDay = {
      {
          {{0, 0, 0, 1}, {0.2f, 0.2f, 0.2f, 1}, {0.2f, 0.2f, 0.2f, 1}, {0, 0, 0, 1}, 128},
          {{0.32f, 0.35f, 0.4f, 1}, {0, 0, 0, 1}, {0.6f, 0.6f, 0.6f, 1}, {0.32f, 0.35f, 0.4f, 1}, 5},
          {{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0.435f, 0.435f, 0.435f, 1}, 5},
          {{0, 0, 0, 0.42f}, {0, 0, 0, 0.773684f}, {0, 0, 0, 0.773684f}, {0.25f, 0.25f, 0.25f, 1}, 128},
      },
      {{0.8f, 0.8f, 0.8f, 0}, {0.1f, 0.1f, 0.1f, 0}},
      &kq2_capsule::tex_panel_d,
      &kq2_capsule::tex_vc_d,
  };
  ApplyCabinLook(kDay);
}

// A template that did not load has no materials to change; its device meshes, if any, are left as they are.
void kq2_capsule::ApplyCabinLook(const CabinLook &look) {
  if (mesh_capsule) {
    for (int k = 0; k < kCabinMaterialCount; ++k) {
      if (MATERIAL *m = oapiMeshMaterial(mesh_capsule, kCabinMaterials[k])) *m = look.capsule[k];
    }
  }
  if (devmesh_capsule) {
    for (int k = 0; k < kCabinMaterialCount; ++k)
      oapiSetMaterial(devmesh_capsule, kCabinMaterials[k], &look.capsule[k]);
    oapiSetTexture(devmesh_capsule, kPanelTexture, this->*look.panel_texture);
    oapiSetTexture(devmesh_capsule, kVcTexture, this->*look.vc_texture);
  }
  MATERIAL *crew[kCrewMaterialCount] = {};
  if (mesh_crew) {
    for (int k = 0; k < kCrewMaterialCount; ++k) {
      crew[k] = oapiMeshMaterial(mesh_crew, static_cast<DWORD>(k));
      if (!crew[k]) continue;
      crew[k]->emissive.r = look.crew_emissive[k].r;
      crew[k]->emissive.g = look.crew_emissive[k].g;
      crew[k]->emissive.b = look.crew_emissive[k].b;
    }
  }
  for (int i = 0; i < crew_count; ++i) {
    if (!devmesh_crew[i]) continue;
    for (int k = 0; k < kCrewMaterialCount; ++k) {
      if (crew[k]) oapiSetMaterial(devmesh_crew[i], static_cast<DWORD>(k), crew[k]);
    }
  }
}
