// The SDK's mesh and texture functions, on the meshes of the current platform.
#include <OrbiterAPI.h>

#include <string>

#include "sim/platform/platform.h"

namespace {

// Looked up afresh on each call, so a change of current platform takes effect at once. Without a
// current platform, CurrentPlatform() aborts the process.
sim::MeshStore &Store() { return sim::CurrentPlatform().meshes(); }

// Garbage or stale handles are a fault of the caller worth a log line; a null
// handle (a mesh that was never found) is an ordinary case and stays quiet.
void ComplainUnknown(const char *fn, const void *h, const char *what) {
  if (h) sim::CurrentPlatform().Report("log", std::string(fn) + ": not a " + what + " handle; ignored");
}

bool ValidSurface(const char *fn, SURFHANDLE tex) {
  // Null is accepted as "no texture", which lets a caller empty a slot; only an unknown non-null
  // handle is reported.
  if (!tex || Store().FindTexture(tex)) return true;
  sim::CurrentPlatform().Report("log", std::string(fn) + ": not a texture handle; ignored");
  return false;
}

bool SetTextureOn(const char *fn, sim::Mesh *mesh, DWORD texidx, SURFHANDLE tex) {
  // Texture indices count from 1: a mesh with 3 textures accepts 1 to 3, and index 1 is
  // textures[0]. The range is tested first, so a bad index fails without a log line even if the
  // handle is unknown too.
  if (texidx < 1 || texidx > mesh->textures.size() || !ValidSurface(fn, tex)) return false;
  mesh->textures[texidx - 1] = tex;
  return true;
}

}  // namespace

MESHHANDLE oapiLoadMesh(const char *fname) { return Store().Load(fname); }

const MESHHANDLE oapiLoadMeshGlobal(const char *fname) { return Store().LoadGlobal(fname); }

const MESHHANDLE oapiLoadMeshGlobal(const char *fname, LoadMeshClbkFunc fClbk) {
  return Store().LoadGlobal(fname, fClbk);
}

SURFHANDLE oapiLoadTexture(const char *fname, bool dynamic) { return Store().LoadTexture(fname, dynamic); }

void oapiReleaseTexture(SURFHANDLE hTex) { Store().ReleaseTexture(hTex); }

SURFHANDLE oapiGetTextureHandle(MESHHANDLE hMesh, DWORD texidx) {
  sim::Mesh *mesh = Store().FindMesh(hMesh);
  if (!mesh) {
    ComplainUnknown("oapiGetTextureHandle", hMesh, "mesh");
    return nullptr;
  }
  // Index 0 has to be refused explicitly, since subtracting 1 from an unsigned 0 would wrap to a
  // huge index.
  if (texidx < 1 || texidx > mesh->textures.size()) return nullptr;
  return mesh->textures[texidx - 1];
}

bool oapiSetTexture(MESHHANDLE hMesh, DWORD texidx, SURFHANDLE tex) {
  sim::Mesh *mesh = Store().FindMesh(hMesh);
  if (!mesh) {
    ComplainUnknown("oapiSetTexture", hMesh, "mesh");
    return false;
  }
  return SetTextureOn("oapiSetTexture", mesh, texidx, tex);
}

bool oapiSetTexture(DEVMESHHANDLE hMesh, DWORD texidx, SURFHANDLE tex) {
  sim::Mesh *mesh = Store().FindDeviceMesh(hMesh);
  if (!mesh) {
    ComplainUnknown("oapiSetTexture", hMesh, "device mesh");
    return false;
  }
  return SetTextureOn("oapiSetTexture", mesh, texidx, tex);
}

MATERIAL *oapiMeshMaterial(MESHHANDLE hMesh, DWORD idx) {
  sim::Mesh *mesh = Store().FindMesh(hMesh);
  if (!mesh) {
    ComplainUnknown("oapiMeshMaterial", hMesh, "mesh");
    return nullptr;
  }
  // Material indices count from 0, unlike texture indices. The pointer leads into the mesh's own
  // material list, so writing through it changes the mesh directly.
  return idx < mesh->materials.size() ? &mesh->materials[idx] : nullptr;
}

int oapiMeshMaterial(DEVMESHHANDLE hMesh, DWORD idx, MATERIAL *mat) {
  sim::Mesh *mesh = Store().FindDeviceMesh(hMesh);
  if (!mesh) {
    ComplainUnknown("oapiMeshMaterial", hMesh, "device mesh");
    return 3;
  }
  // Result 4 covers both an index past the end and a null `mat`; 3 means the mesh was not found
  // and 0 success. With 2 materials, index 2 already gives 4.
  if (idx >= mesh->materials.size() || !mat) return 4;
  *mat = mesh->materials[idx];
  return 0;
}

int oapiSetMaterial(DEVMESHHANDLE hMesh, DWORD matidx, const MATERIAL *mat) {
  sim::Mesh *mesh = Store().FindDeviceMesh(hMesh);
  if (!mesh) {
    ComplainUnknown("oapiSetMaterial", hMesh, "device mesh");
    return 3;
  }
  if (matidx >= mesh->materials.size() || !mat) return 4;
  // Replaces the whole material, so a caller changing one field should read the current values
  // first with oapiMeshMaterial.
  mesh->materials[matidx] = *mat;
  return 0;
}

SURFHANDLE oapiRegisterExhaustTexture(char *name) {
  // Exhaust and particle textures take the same path through the store; only the origin passed
  // along differs.
  return Store().RegisterTexture(name, sim::Texture::Origin::kExhaust);
}

SURFHANDLE oapiRegisterParticleTexture(char *name) {
  return Store().RegisterTexture(name, sim::Texture::Origin::kParticle);
}
