// Vessels coming and going: created through the simulator's path (class file, module, class caps, status,
// post-creation), deleted at the end of a frame with their links let go and their module object ended.
#include <memory>
#include <string>

#include "sim/files/files.h"
#include "sim/platform/platform.h"
#include "sim/scenario/class_config.h"
#include "sim/vessel/vessel.h"
#include "sim/world/world.h"

namespace sim {

// --- Creation ----------------------------------------------------------------------------------------------

void World::CheckNewName(const std::string &name) const {
  if (Trim(name).empty()) throw Error("a vessel needs a name");
  if (Find(name)) throw Error("a vessel named " + name + " already exists");
}

// A new vessel with its module object, configured by clbkSetClassCaps and then by its class file. It is
// known by its handle from here on, but not yet part of the simulation (no event, no steps).
::Vessel &World::Spawn(const std::string &name, const std::string &cls) {
  CheckNewName(name);
  ClassFile cf = OpenClassFile(config_.root, cls);
  vessels_.push_back(std::make_unique<::Vessel>(*this, name, cls));
  ::Vessel &v = *vessels_.back();
  live_.insert(&v);
  try {
    if (!cf.module.empty()) {
      VesselModule &m = modules_.Load(cf.module);
      v.module_ = &m;
      v.iface_ = m.ovc_init(v.Handle(), 1);
      if (!v.iface_) throw Error("ovcInit of module " + m.name + " made no vessel for " + name);
      ++m.vessels_created;
      ++m.vessels_alive;
    } else {
      v.iface_ = new VESSEL(v.Handle(), 1);
    }
    if (VESSEL2 *v2 = v.Interface2()) {
      BorrowFile(cf.file.get());
      v2->clbkSetClassCaps(cf.file.get());
      CloseFile(cf.file.get());
    }
    ApplyClassItems(cf, v, [this](const std::string &line) { Log(line); });
    v.DefaultPmiIfUnset();
    v.DefaultNavRadiosIfNone();
  } catch (...) {
    CloseFile(cf.file.get());
    Discard(v);
    throw;
  }
  return v;
}

// The vessel joins the simulation.
void World::Insert(::Vessel &v) {
  Announce(v);
  Welcome(v);
}

void World::Announce(::Vessel &v) { AddEvent("created", v.Name() + " (" + v.ClassName() + ")"); }

void World::Welcome(::Vessel &v) {
  if (VESSEL2 *v2 = v.Interface2()) v2->clbkPostCreation();
  if (config_.auto_visuals) CreateVisual(v.Handle());
}

// The module's vessel object goes (ovcExit), or the plain VESSEL of a class without a module.
void World::EndInterface(::Vessel &v) {
  if (v.iface_) {
    if (v.module_) {
      v.module_->ovc_exit(v.iface_);
      --v.module_->vessels_alive;
    } else {
      delete v.iface_;
    }
    v.iface_ = nullptr;
  }
}

// A vessel that never joined the simulation goes without a trace.
void World::Discard(::Vessel &v) {
  EndInterface(v);
  platform_->sound().ForgetVessel(v.Handle());
  live_.erase(&v);
  vessels_.erase(std::remove_if(vessels_.begin(), vessels_.end(), [&](const auto &p) { return p.get() == &v; }),
                 vessels_.end());
}

OBJHANDLE World::CreateVessel(const std::string &name, const std::string &cls, const VESSELSTATUS &vs) {
  ::Vessel &v = Spawn(name, cls);
  v.SetStatus(vs);
  Insert(v);
  if (!Find(focus_) && v.Physical().focusable) SetFocus(v.Handle());
  return v.Handle();
}

// --- Deletion ----------------------------------------------------------------------------------------------

bool World::RequestDelete(OBJHANDLE h, OBJHANDLE alternative_focus) {
  ::Vessel *v = Find(h);
  if (!v) return false;
  if (!v->delete_requested_) {
    v->delete_requested_ = true;
    v->alternative_focus_ = alternative_focus;
    delete_requests_.push_back(v);
  }
  return true;
}

void World::ExecuteDeletions() {
  while (!delete_requests_.empty()) {
    ::Vessel *v = delete_requests_.front();
    delete_requests_.erase(delete_requests_.begin());
    Destroy(*v, false);
  }
}

// Teardown (~World) only ends the module objects; otherwise the vessel first lets go of its mates, parent
// and children, and its record moves to the deleted ones.
void World::Destroy(::Vessel &v, bool teardown) {
  if (!teardown) {
    v.Undock(ALLDOCKS, nullptr);
    if (AttachmentPoint *up = v.ParentAttachment()) up->other->Detach(*up->other_point, 0);
    for (AttachmentPoint *a : v.attachments_.Live()) {
      if (!a->toparent && a->other) v.Detach(*a, 0);
    }
  }
  if (v.visual_) {
    if (VESSEL2 *v2 = v.Interface2()) v2->clbkVisualDestroyed(v.visual_.get(), 1);
    v.visual_.reset();
  }
  EndInterface(v);
  v.alive_ = false;
  platform_->sound().ForgetVessel(v.Handle());
  if (teardown) return;

  v.ReleaseEverything();
  for (SurfaceBase &b : earth_.bases) ReleasePads(b, &v);
  live_.erase(&v);
  auto it = std::find_if(vessels_.begin(), vessels_.end(), [&](const auto &p) { return p.get() == &v; });
  dead_.push_back(std::move(*it));
  vessels_.erase(it);
  AddEvent("deleted", v.Name());
  if (focus_ == &v) {
    focus_ = nullptr;
    ::Vessel *next = Find(v.alternative_focus_);
    if (!next || next->DeleteRequested() || !next->Physical().focusable) {
      next = nullptr;
      for (const auto &c : vessels_) {
        if (!c->DeleteRequested() && c->Physical().focusable) {
          next = c.get();
          break;
        }
      }
    }
    if (next) SetFocus(next->Handle());
  }
}

}  // namespace sim
