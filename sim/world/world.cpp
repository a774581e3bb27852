#include "sim/world/world.h"

#include <algorithm>
#include <cmath>

#include "sim/scenario/class_config.h"
#include "sim/files/files.h"
#include "sim/world/flight_engine.h"
#include "sim/platform/platform.h"
#include "sim/scenario/scenario.h"
#include "sim/script/mission_script.h"
#include "sim/vessel/surface.h"
#include "sim/vessel/vessel.h"

namespace sim {

namespace {

World *current_world = nullptr;

std::filesystem::path LogPath(const WorldConfig &c) { return c.log_file.empty() ? c.root / "kq2sim.log" : c.log_file; }

}  // namespace

World::World(const WorldConfig &config)
    : config_(config), modules_(config.root / "Modules", [this](const std::string &line) { Log(line); }) {
  if (current_world) throw Error("a simulation is already running; only one World may live at a time");
  if (!std::filesystem::is_directory(config.root)) throw Error("root folder not found: " + config.root.string());
  if (!(config.dt > 0) || !std::isfinite(config.dt)) throw Error("the step length must be a positive number");
  dt_ = config.dt;
  cockpit_.mode = config.cockpit_mode;
  log_file_.open(LogPath(config), std::ios::trunc);

  platform_ = std::make_unique<Platform>(config.root, config.graphics_client, config.sound_addon);
  platform_->on_event = [this](const std::string &kind, const std::string &text) {
    if (kind == "log") {
      Log(text);
    } else {
      AddEvent(kind, text);
    }
  };
  platform_->clock = [this] { return simt_; };
  SetCurrentPlatform(platform_.get());
  SetLivePlanet(&planet_);
  current_world = this;
  Log("kq2sim: root folder " + config.root.string());
  earth_ = ReadCelestialBody(config.root, earth_.name, [this](const std::string &line) { Log(line); });
  SetStartDate(config.mjd);
  if (!log_file_.is_open()) Log("kq2sim: cannot write the log file " + LogPath(config).string());
}

World::~World() {
  // Module objects first, while every vessel record is still there for the modules' destructors to ask.
  for (auto &v : vessels_) Destroy(*v, true);
  vessels_.clear();
  live_.clear();
  modules_.UnloadAll();
  files_.clear();
  SetCurrentPlatform(nullptr);
  SetLivePlanet(nullptr);
  current_world = nullptr;
}

World *World::Current() { return current_world; }

World *LiveWorld(const char *fn) {
  if (!current_world) std::fprintf(stderr, "%s: no simulation is running\n", fn);
  return current_world;
}

double World::Mjd() const { return mjd0_ + simt_ / 86400.0; }

// --- Log and timeline --------------------------------------------------------------------------------------

void World::Log(const std::string &line) {
  log_lines_.push_back(line);
  if (log_file_.is_open()) log_file_ << line << std::endl;
  AddEvent("log", line);
}

void World::LogObsolete(const std::string &function) {
  if (!obsolete_logged_.insert(function).second) return;
  const std::string rule(60, '-');
  Log(rule);
  Log(">>> WARNING: Obsolete API function used: " + function);
  Log("An active module calls an interface function that is obsolete.");
  Log("Such functions may be dropped from future versions of the simulator,");
  Log("and add-ons that rely on them may then stop working.");
  Log(rule);
}

void World::AddEvent(std::string_view kind, std::string_view text) {
  events_.push_back(Event{simt_, std::string(kind), std::string(text)});
}

// --- Objects -----------------------------------------------------------------------------------------------

std::vector<OBJHANDLE> World::Vessels() const {
  std::vector<OBJHANDLE> out;
  Vessels(out);
  return out;
}

void World::Vessels(std::vector<OBJHANDLE> &out) const {
  out.clear();
  for (const auto &v : vessels_) out.push_back(v.get());
}

OBJHANDLE World::Focus() const { return focus_; }

::Vessel *World::Find(OBJHANDLE h) const { return h && live_.count(h) ? static_cast<::Vessel *>(h) : nullptr; }

::Vessel *World::Find(const std::string &name) const {
  for (const auto &v : vessels_) {
    if (v->Name() == name) return v.get();
  }
  for (const auto &v : vessels_) {
    if (EqualsNoCase(v->Name(), name)) return v.get();
  }
  return nullptr;
}

bool World::SetFocus(OBJHANDLE h) {
  ::Vessel *v = Find(h);
  if (!v || v->DeleteRequested()) return false;
  if (focus_ == h) return true;
  ::Vessel *old = Find(focus_);
  focus_ = h;
  AddEvent("focus", v->Name());
  if (old) {
    if (VESSEL2 *v2 = old->Interface2()) v2->clbkFocusChanged(false, h, old->Handle());
  }
  if (VESSEL2 *v2 = v->Interface2()) v2->clbkFocusChanged(true, h, old ? old->Handle() : nullptr);
  return true;
}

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

// --- Stepping ----------------------------------------------------------------------------------------------

void World::Snapshot(std::vector<::Vessel *> &out) const {
  out.clear();
  for (const auto &v : vessels_) {
    if (!v->DeleteRequested()) out.push_back(v.get());
  }
}

// Vessels created during a step take part from the next step on; vessels deleted during a step get no
// further callbacks and go at its end. The lists of a step keep their storage from step to step.
void World::Step() {
  std::vector<::Vessel *> &vessels = step_lists_.called, &moving = step_lists_.moving;
  Snapshot(vessels);
  CallPreStep(vessels, simt_, Mjd());
  // Every vessel there is moves: one made in the pre-step (a jettisoned part) from where it was put, so that
  // it stays where its creator placed it relative to itself, and one that goes at the end of this frame, so
  // that the vessels it carries or is docked to are not held back in its last step.
  moving.clear();
  for (const auto &v : vessels_) moving.push_back(v.get());
  const double simt0 = simt_;
  const double simt1 = static_cast<double>(frames_ + 1) * dt_;
  FlightEngine::Forces(moving, simt0, dt_);
  FlightEngine::Integrate(moving, simt1, dt_);
  simt_ = simt1;
  CallPostStep(vessels, simt_, Mjd());
  FlightEngine::EndPostStep(moving);
  if (script_) script_->Slice();  // the plugins' post-step, where the simulator runs the mission script
  Snapshot(step_lists_.after);
  FlightEngine::PostUpdate(step_lists_.after, simt_, dt_);
  EndFrame(vessels);
  ++frames_;
}

void World::CallPreStep(const std::vector<::Vessel *> &vessels, double simt, double mjd) {
  for (::Vessel *v : vessels) {
    if (v->DeleteRequested()) continue;
    if (VESSEL2 *v2 = v->Interface2()) v2->clbkPreStep(simt, dt_, mjd);
  }
}

void World::CallPostStep(const std::vector<::Vessel *> &vessels, double simt, double mjd) {
  for (::Vessel *v : vessels) {
    if (v->DeleteRequested()) continue;
    if (VESSEL2 *v2 = v->Interface2()) v2->clbkPostStep(simt, dt_, mjd);
  }
}

void World::EndFrame(const std::vector<::Vessel *> &vessels) {
  for (::Vessel *v : vessels) {
    v->ClearLevelOverrides();
    if (!v->ParentAttachment()) v->PlaceChildren();
  }
  ProcessRedrawRequests();
  DrawFrameHud();
  ExecuteDeletions();
}

// --- Inputs ------------------------------------------------------------------------------------------------

int World::SendKey(DWORD key, bool down, OBJHANDLE h, char *kstate) {
  ::Vessel *v = Find(h ? h : focus_);
  return v ? v->SendBufferedKey(key, down, kstate) : 0;
}

void World::OpenInputBox(InputBox box) {
  if (input_box_) Log("oapiOpenInputBox: \"" + input_box_->title + "\" replaced by \"" + box.title + "\"");
  box.opened_at = simt_;
  AddEvent("inputbox", box.title);
  input_box_ = std::make_unique<InputBox>(std::move(box));
}

bool World::AnswerInputBox(const std::string &text) {
  if (!input_box_) return false;
  InputBox *box = input_box_.get();
  if (!box->callback) {
    input_box_.reset();
    return false;
  }
  // The callback may keep a pointer to the text only for the call; it may write into it.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.resize(std::max<size_t>(text.size() + 1, 256), '\0');
  const bool accepted = box->callback(box, buffer.data(), box->usrdata);
  AddEvent("inputbox", "\"" + text + "\" " + (accepted ? "accepted" : "refused"));
  if (accepted && input_box_.get() == box) input_box_.reset();
  return accepted;
}

void World::CancelInputBox() { input_box_.reset(); }

// --- Visuals -----------------------------------------------------------------------------------------------

bool World::CreateVisual(OBJHANDLE h) {
  ::Vessel *v = Find(h);
  if (!v || v->visual_) return false;
  v->RenewDeviceMeshes();
  v->visual_ = std::make_unique<Visual>(Visual{v});
  if (VESSEL2 *v2 = v->Interface2()) v2->clbkVisualCreated(v->visual_.get(), 1);
  return true;
}

bool World::DestroyVisual(OBJHANDLE h) {
  ::Vessel *v = Find(h);
  if (!v || !v->visual_) return false;
  if (VESSEL2 *v2 = v->Interface2()) v2->clbkVisualDestroyed(v->visual_.get(), 1);
  v->visual_.reset();
  return true;
}

// --- Files -------------------------------------------------------------------------------------------------

FILEHANDLE World::AddFile(std::unique_ptr<File> f) {
  File *raw = f.get();
  files_[raw] = std::move(f);
  return raw;
}

void World::BorrowFile(File *f) { files_[f] = nullptr; }

File *World::FindFile(FILEHANDLE h) const {
  auto it = files_.find(h);
  return it == files_.end() ? nullptr : static_cast<File *>(const_cast<void *>(it->first));
}

void World::CloseFile(FILEHANDLE h) { files_.erase(h); }

}  // namespace sim
