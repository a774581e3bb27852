// A vessel's meshes (copies of the platform's templates, their visibility, the device meshes of its visual)
// and its animations over them.
#include <string>

#include "sim/platform/platform.h"
#include "sim/vessel/vessel.h"
#include "sim/visual/mesh.h"

// --- Meshes ------------------------------------------------------------------------------------------------

UINT Vessel::AddMesh(const char *meshname, const VECTOR3 *ofs) {
  // A missing name or a failed load still adds an entry, so the returned index is valid in either
  // case.
  MESHHANDLE h = meshname ? world_.platform().meshes().LoadGlobal(meshname) : nullptr;
  if (!meshname) Warn("AddMesh", "no mesh name");
  UINT idx = AddMesh(h, ofs);
  // Keeps the requested name on an entry that did not load, so MeshLabel can show it instead of a
  // number.
  if (!h && meshname) meshes_[idx].name = meshname;
  return idx;
}

// Appends a slot even for a null or unknown handle; such a slot has no copy. The index is the
// slot's position: the third mesh gets 2.
UINT Vessel::AddMesh(MESHHANDLE hMesh, const VECTOR3 *ofs) {
  sim::MeshStore &store = world_.platform().meshes();
  sim::VesselMesh entry;
  entry.source = hMesh;
  if (hMesh) {
    if (const sim::Mesh *tmpl = store.FindMesh(hMesh)) {
      entry.name = tmpl->name;
      entry.copy = store.Instance(hMesh);
    } else {
      Warn("AddMesh", "not a mesh handle");
    }
  }
  if (ofs) entry.offset = *ofs;
  meshes_.push_back(std::move(entry));
  return static_cast<UINT>(meshes_.size() - 1);
}

bool Vessel::DelMesh(UINT idx, bool retain_anim) {
  (void)retain_anim;  // the groups of a deleted mesh are gone either way
  if (idx >= meshes_.size() || meshes_[idx].deleted) return false;
  world_.AddEvent("mesh", MeshLabel(idx) + " of " + name_ + " removed");
  // The slot is marked and not erased, because indices are positions. Deleting mesh 1 of three
  // leaves mesh 2 at index 2, and the next AddMesh returns 3.
  meshes_[idx].deleted = true;
  meshes_[idx].copy.reset();
  anims_->ForgetMesh(idx);
  return true;
}

void Vessel::SetMeshVisibilityMode(UINT idx, WORD mode) {
  if (idx >= meshes_.size()) return Warn("SetMeshVisibilityMode", "no mesh " + std::to_string(idx));
  sim::VesselMesh &m = meshes_[idx];
  // A part hidden or shown again is something a person watching the flight sees happen.
  if ((m.visibility == MESHVIS_NEVER) != (mode == MESHVIS_NEVER)) {
    // Only a change into or out of MESHVIS_NEVER is recorded; a switch between two other modes
    // just stores the mode.
    world_.AddEvent("mesh", MeshLabel(idx) + " of " + name_ + (mode == MESHVIS_NEVER ? " hidden" : " shown"));
  }
  m.visibility = mode;
}

// Does no range check: the caller must have tested idx.
std::string Vessel::MeshLabel(UINT idx) const {
  return meshes_[idx].name.empty() ? "mesh " + std::to_string(idx) : meshes_[idx].name;
}

DEVMESHHANDLE Vessel::GetDevMesh(VISHANDLE vis, UINT idx) {
  // The null test comes first because visual_ may itself be empty, and a null vis would then
  // compare equal.
  if (!vis || vis != visual_.get() || idx >= meshes_.size() || !meshes_[idx].copy) return nullptr;
  return reinterpret_cast<DEVMESHHANDLE>(meshes_[idx].copy.get());
}

// Gives each live mesh a new instance of its template, keeping its index, offset and visibility.
// Deleted slots are skipped, or they would get a copy again. Handles from GetDevMesh must be
// fetched anew afterwards.
void Vessel::RenewDeviceMeshes() {
  sim::MeshStore &store = world_.platform().meshes();
  for (sim::VesselMesh &m : meshes_) {
    if (m.deleted || !m.source || !store.FindMesh(m.source)) continue;
    m.copy = store.Instance(m.source);
  }
}

// Gives 0 for an index out of range and for a slot without a copy, such as a deleted one.
UINT Vessel::MeshGroupCount(UINT idx) const {
  return idx < meshes_.size() && meshes_[idx].copy ? meshes_[idx].copy->group_count : 0;
}


// --- Animations --------------------------------------------------------------------------------------------

UINT Vessel::CreateAnimation(double initial_state) { return anims_->Create(initial_state); }

// The components live in anims_, the same object DelMesh notifies through ForgetMesh when a mesh
// goes.
ANIMATIONCOMPONENT_HANDLE Vessel::AddAnimationComponent(UINT anim, double state0, double state1,
                                                        MGROUP_TRANSFORM *trans, ANIMATIONCOMPONENT_HANDLE parent) {
  return anims_->AddComponent(anim, state0, state1, trans, parent);
}

bool Vessel::SetAnimation(UINT anim, double state) { return anims_->Set(anim, state); }
