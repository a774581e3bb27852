/*
 * Keeps the one live simulation: its setup and teardown, log and timeline, vessel lookup and
 * focus, keys, input box, visuals and the files modules open. The constructor publishes the World
 * in a file-wide pointer, through which LiveWorld serves the SDK functions, and the destructor
 * clears it. Handles are the addresses of the objects, looked up in live_ or files_ before they
 * are used as such. Log lines go to memory, to the log file and to the timeline; the log file is
 * committed in the destructor or in HardEnd.
 */
#include "sim/world/world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/files/files.h"
#include "sim/physics/atmosphere.h"
#include "sim/files/safe_file.h"
#include "sim/platform/platform.h"
#include "sim/vessel/surface.h"
#include "sim/vessel/vessel.h"

namespace sim {

namespace {

// Not an owner. Null while no World lives, which is also how the constructor tells that it may go
// ahead.
World *current_world = nullptr;

}  // namespace

World::World(const WorldConfig &config)
    : config_(config), modules_(config.root / "Modules", [this](const std::string &line) { Log(line); }) {
  // The refusals stand before the process-wide pointers are set, because a constructor that throws
  // does not get its destructor run to clear them.
  if (current_world) throw Error("a simulation is already running; only one World may live at a time");
  if (!std::filesystem::is_directory(config.root)) throw Error("root folder not found: " + config.root.string());
  // Written as !(x > 0) so that NaN is refused too; infinity passes that test and is caught by
  // isfinite.
  if (!(config.dt > 0) || !std::isfinite(config.dt)) throw Error("the step length must be a positive number");
  if (!(config.density_scale > 0) || !std::isfinite(config.density_scale))
    throw Error("the atmosphere's density scale must be a positive number");
  dt_ = config.dt;
  cockpit_.mode = config.cockpit_mode;
  try {
    // The simulation runs on without a log file: log_file_ stays null, which Log and HardEnd test
    // for.
    log_file_ = std::make_unique<SafeFile>(LogPath(config));
  } catch (const Error &e) {
    // Told by whoever runs the World (LogProblem): a line in a log that is not written would tell no one.
    log_problem_ = e.what();
  }

  platform_ = std::make_unique<Platform>(config.root, config.graphics_client, config.sound_addon, config.mesh_files);
  platform_->on_event = [this](const std::string &kind, const std::string &text) {
    if (kind == "log") {
      // Log adds the timeline entry itself, so a log line must not also go through AddEvent.
      Log(text);
    } else {
      AddEvent(kind, text);
    }
  };
  platform_->clock = [this] { return simt_; };
  SetCurrentPlatform(platform_.get());
  SetLivePlanet(&planet_);
  phys::SetDensityScale(config.density_scale);
  // From here on LiveWorld answers with this World, before the remaining setup reads its files.
  current_world = this;
  Log("kq2sim: root folder " + config.root.string());
  earth_ = ReadCelestialBody(config.root, earth_.name, [this](const std::string &line) { Log(line); });
  refuel_on_pad_ = ReadRefuelOnPad(config.root);
  SetStartDate(config.mjd);
}

World::~World() {
  // The script first: its Lua's finalizers may still ask for the vessels, and a close that does not end is a
  // hard end, which keeps the log.
  script_.reset();
  // Module objects first, while every vessel record is still there for the modules' destructors to ask.
  for (auto &v : vessels_) Destroy(*v, true);
  vessels_.clear();
  live_.clear();
  // Only after the vessels are gone, since the destructors of the module objects are code inside
  // these libraries.
  modules_.UnloadAll();
  // Files a module left open are written as the simulator writes them at its end.
  for (auto &[handle, file] : files_) {
    // A null entry is a borrowed file, which its owner has to commit.
    if (file) CommitFile(*file);
  }
  files_.clear();
  SetCurrentPlatform(nullptr);
  SetLivePlanet(nullptr);
  // The scale is kept outside the World, so it goes back to neutral and does not outlast this run.
  phys::SetDensityScale(1.0);
  current_world = nullptr;
  // The log last, with the modules' last words in it. A destructor has no one to throw at but the terminal.
  if (log_file_) {
    try {
      log_file_->Commit();
    } catch (const Error &e) {
      std::fprintf(stderr, "kq2sim: the simulator log: %s\n", e.what());
    }
  }
}

World *World::Current() { return current_world; }

// Names the SDK function that was called too early or too late; callers only need to return on
// null.
World *LiveWorld(const char *fn) {
  if (!current_world) std::fprintf(stderr, "%s: no simulation is running\n", fn);
  return current_world;
}

// simt_ is in seconds and a day has 86400 of them: 43200 s adds 0.5 day to the start date.
double World::Mjd() const { return mjd0_ + simt_ / 86400.0; }

// --- Log and timeline --------------------------------------------------------------------------------------

void World::Log(const std::string &line) {
  log_lines_.push_back(line);
  if (log_file_) {
    log_file_->Write(line);
    log_file_->Write("\n");
  }
  AddEvent("log", line);
}

// Commits the log at once, for an end in which the destructor does not get to run. The reason goes
// straight to the file, so it appears neither in log_lines_ nor in the timeline.
void World::HardEnd(const std::string &why) {
  if (log_file_) {
    log_file_->Write(why);
    log_file_->Write("\n");
    try {
      log_file_->Commit();
    } catch (const Error &e) {
      std::fprintf(stderr, "kq2sim: the simulator log: %s\n", e.what());
    }
    // With the file gone, a later Log call keeps its line in memory only, and the destructor does
    // not commit a second time.
    log_file_.reset();
  }
  RemoveTemporaryFiles();
}

void World::LogObsolete(const std::string &function) {
  // insert reports false for a name already in the set, so each function is warned about once per
  // World.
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
  // Clearing and refilling lets a caller that asks repeatedly reuse the vector's memory.
  out.clear();
  for (const auto &v : vessels_) out.push_back(v.get());
}

OBJHANDLE World::Focus() const { return focus_; }

::Vessel *World::Find(OBJHANDLE h) const { return h && live_.count(h) ? static_cast<::Vessel *>(h) : nullptr; }

::Vessel *World::Find(const std::string &name) const {
  // An exact match anywhere wins over one that ignores case: with "Alpha" before "ALPHA", asking
  // for "ALPHA" gives the second, while "alpha" falls to the loop below and gives the first.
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
  // Already in focus: success, but no event and no callbacks.
  if (focus_ == h) return true;
  ::Vessel *old = Find(focus_);
  focus_ = h;
  AddEvent("focus", v->Name());
  // focus_ is already the new vessel when the callbacks run. The one losing the focus is told
  // first; it may be missing, as old is null when there was no focus or its vessel is gone.
  if (old) {
    if (VESSEL2 *v2 = old->Interface2()) v2->clbkFocusChanged(false, h, old->Handle());
  }
  if (VESSEL2 *v2 = v->Interface2()) v2->clbkFocusChanged(true, h, old ? old->Handle() : nullptr);
  return true;
}

// --- Inputs ------------------------------------------------------------------------------------------------

int World::SendKey(DWORD key, bool down, OBJHANDLE h, char *kstate) {
  ::Vessel *v = Find(h ? h : focus_);
  // A null handle stands for the focus vessel; with neither, the key is dropped and 0 returned.
  return v ? v->SendBufferedKey(key, down, kstate) : 0;
}

void World::HoldKey(DWORD key, bool down) {
  if (key >= 256) return;
  const bool was = held_keys_[key] != 0;
  held_keys_[key] = down ? static_cast<char>(0x80) : 0;
  // Counts changes, not calls, so key repeat does not inflate it: down, down, up gives 1, 1, 0.
  keys_held_ += (down && !was) ? 1 : (!down && was) ? -1 : 0;
}

void World::OpenInputBox(InputBox box) {
  // There is one box at a time; the earlier one is dropped without its callback being called.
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
  // At least 256 characters, filled with zeros, so the text is terminated and the callback has
  // room to write: "abc" gets 256, a text of 300 gets 301.
  buffer.resize(std::max<size_t>(text.size() + 1, 256), '\0');
  const bool accepted = box->callback(box, buffer.data(), box->usrdata);
  AddEvent("inputbox", "\"" + text + "\" " + (accepted ? "accepted" : "refused"));
  // A refused answer leaves the box open for another try. The callback may itself have opened a
  // new box, which the pointer comparison keeps from being closed in place of the answered one.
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
  // visual_ is set before the callback, so the module is handed a pointer to a visual that the
  // vessel already holds.
  if (VESSEL2 *v2 = v->Interface2()) v2->clbkVisualCreated(v->visual_.get(), 1);
  return true;
}

bool World::DestroyVisual(OBJHANDLE h) {
  ::Vessel *v = Find(h);
  if (!v || !v->visual_) return false;
  // The callback comes before the reset: the module still gets a valid pointer with which to let
  // go of its references.
  if (VESSEL2 *v2 = v->Interface2()) v2->clbkVisualDestroyed(v->visual_.get(), 1);
  v->visual_.reset();
  return true;
}

// --- Files -------------------------------------------------------------------------------------------------

FILEHANDLE World::AddFile(std::unique_ptr<File> f) {
  // The address is taken before the move empties f; it serves as both key and handle.
  File *raw = f.get();
  files_[raw] = std::move(f);
  return raw;
}

// The null entry makes the handle known to FindFile without taking ownership: closing it removes
// the entry but neither commits nor frees the file.
void World::BorrowFile(File *f) { files_[f] = nullptr; }

File *World::FindFile(FILEHANDLE h) const {
  auto it = files_.find(h);
  // The file is taken from the key and not from the mapped pointer, which is null for a borrowed
  // file.
  return it == files_.end() ? nullptr : static_cast<File *>(const_cast<void *>(it->first));
}

void World::CloseFile(FILEHANDLE h) {
  auto it = files_.find(h);
  if (it == files_.end()) return;
  // Committed before the erase, which destroys an owned File.
  if (it->second) CommitFile(*it->second);
  files_.erase(it);
}

void World::CommitFile(File &f) {
  // A file already committed is passed over, so a second call does not write it again.
  if (f.reading() || f.committed()) return;
  try {
    f.Commit();
  } catch (const Error &e) {
    // Logged and not thrown on, because the World's destructor calls this too; the log is still
    // open at that point and takes the line.
    Log(std::string("oapiCloseFile: ") + e.what());
  }
}

}  // namespace sim
