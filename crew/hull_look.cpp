// The hull's look after fire and heat: the reentry glow of the hull material, and the soot (abort engines) and
// charring (reentry) textures, stepped on the visual's device meshes in flight and restored on the mesh
// templates after a scenario is loaded.
#include <algorithm>

#include "module/kq2_capsule.h"

namespace {

const double kGlowRate = 0.02;  // [1/s] glow level change per second of simulation time
const DWORD kGlowMaterial = 23;
const double kSootLevel = 0.2;      // hover (abort engine) group level that marks the hull sooted
const double kCharringLevel = 0.5;  // reentry level that chars the hull

// Texture indices of the capsule mesh, and of the covers' and trunk's meshes.
const DWORD kHullTexture = 1;
const DWORD kHeatShieldTexture = 4;
const DWORD kUpperHullTexture = 8;
const DWORD kCoverTexture = 1;
const DWORD kTrunkTexture = 1;

// A device mesh or template that does not exist is skipped; the stage machine goes on all the same.
void SetTexture(DEVMESHHANDLE mesh, DWORD idx, SURFHANDLE tex) {
  if (mesh) oapiSetTexture(mesh, idx, tex);
}

void SetTemplateTexture(MESHHANDLE mesh, DWORD idx, SURFHANDLE tex) {
  if (mesh) oapiSetTexture(mesh, idx, tex);
}

}  // namespace

void kq2_capsule::UpdateGlow() {
  // The glow stops at the reentry level instead of stepping past it, so that long steps (time acceleration)
  // do not make it flicker around a steady level.
  const double step = post_step_dt * kGlowRate;
  if (reentry_level > glow_level) {
    glow_level = (std::min)(glow_level + step, reentry_level);
  } else if (reentry_level < glow_level) {
    glow_level = (std::max)(glow_level - step, reentry_level);
  }
  glow_level = std::clamp(glow_level, 0.0, 1.0);

  MATERIAL *m = mesh_capsule ? oapiMeshMaterial(mesh_capsule, kGlowMaterial) : nullptr;
  if (!m) return;
  // With a graphics client the glow gain is 3 and the hull starts from full white.
  const double base = glow_gain == 3.0 ? 1.0 : 0.6;
  const float diffuse = static_cast<float>((std::max)(0.0, base - glow_level));
  m->emissive.r = static_cast<float>(glow_gain * glow_level);
  m->emissive.g = static_cast<float>(0.25 * glow_level * glow_gain);
  m->emissive.b = 0;
  m->diffuse.r = diffuse;
  m->diffuse.g = diffuse;
  m->diffuse.b = diffuse;
  if (devmesh_capsule) oapiSetMaterial(devmesh_capsule, kGlowMaterial, m);
}

void kq2_capsule::StepHullTextures() {
  if (hull_tex_stage == 0 && GetThrusterGroupLevel(THGROUP_HOVER) > kSootLevel) hull_tex_stage = -3;
  if (hull_tex_stage < 1) {
    // Reentry charring takes the place of soot.
    if (reentry_level > kCharringLevel) {
      hull_tex_stage = 0;
      ApplyHullTextures();
    }
  } else if (hull_tex_stage == 1) {
    ApplyHullTextures();
  }
  if (hull_tex_stage == -3 || hull_tex_stage == -2) ApplyHullTextures();
}

// One step of the stage machine: charring 0 -> 1 -> 2, soot -3 -> -2 -> -1.
void kq2_capsule::ApplyHullTextures() {
  if (hull_tex_stage == 0) {
    SetTexture(devmesh_capsule, kHullTexture, tex_capsule_char);
    SetTexture(devmesh_capsule, kUpperHullTexture, tex_capsule_char);
    hull_tex_stage = 1;
  } else if (hull_tex_stage == 1) {
    SetTexture(devmesh_mains_cover, kCoverTexture, tex_capsule_char);
    SetTexture(devmesh_drogue_cover, kCoverTexture, tex_capsule_char);
    SetTexture(devmesh_capsule, kHeatShieldTexture, tex_hs_char);
    hull_tex_stage = 2;
  }
  if (hull_tex_stage == -3) {
    SetTexture(devmesh_capsule, kUpperHullTexture, tex_capsule_soot);
    if (trunk_jettisoned == 0) SetTexture(devmesh_trunk, kTrunkTexture, tex_trunk_soot);
    hull_tex_stage = -2;
  } else if (hull_tex_stage == -2) {
    SetTexture(devmesh_capsule, kHeatShieldTexture, tex_hs_soot);
    hull_tex_stage = -1;
  }
}

// Before any visual exists: the loaded stage goes onto the templates, from which every visual is made.
void kq2_capsule::RestoreHullTextures() {
  switch (hull_tex_stage) {
    case 2:
      SetTemplateTexture(mesh_capsule, kHeatShieldTexture, tex_hs_char);
      SetTemplateTexture(mesh_mains_cover, kCoverTexture, tex_capsule_char);
      SetTemplateTexture(mesh_drogue_cover, kCoverTexture, tex_capsule_char);
      [[fallthrough]];
    case 1:
      SetTemplateTexture(mesh_capsule, kHullTexture, tex_capsule_char);
      SetTemplateTexture(mesh_capsule, kUpperHullTexture, tex_capsule_char);
      break;
    case -1:
      SetTemplateTexture(mesh_capsule, kHeatShieldTexture, tex_hs_soot);
      [[fallthrough]];
    case -2:
      SetTemplateTexture(mesh_capsule, kUpperHullTexture, tex_capsule_soot);
      if (trunk_jettisoned == 0) SetTemplateTexture(mesh_trunk, kTrunkTexture, tex_trunk_soot);
      break;
    default:  // 0, -3: nothing applied yet
      break;
  }
}
