/*
 * Answers a vessel's sound calls by bookkeeping: each request is checked, recorded and reported,
 * and no sound is produced here. A vessel first gets an id for its pointer, then loads files into
 * slots under that id, and only a loaded slot can be played or stopped. Whether a wave still plays
 * is worked out from the clock and the end time noted when it started. The free functions at the
 * end forward plain calls to the current platform's SoundAddon and are handed out as a table of
 * names and addresses.
 */
#include "sim/sound.h"

#include <limits>

#include "sim/mesh.h"
#include "sim/platform.h"

namespace sim {

SoundAddon::SoundAddon(std::filesystem::path root, Report report, std::function<double()> clock)
    : root_(std::move(root)), report_(std::move(report)), clock_(std::move(clock)) {}

void SoundAddon::Log(const std::string &text) const {
  if (report_) report_("log", "OrbiterSound: " + text);
}

// The calls that take an id go through this check first, so an id out of range or without a vessel
// makes them return 0.
SoundAddon::VesselSounds *SoundAddon::Live(int id) {
  if (id < 0 || id >= kMaxVessels || !vessels_[id]) return nullptr;
  return &*vessels_[id];
}

const SoundAddon::VesselSounds *SoundAddon::Vessel(int id) const {
  if (id < 0 || id >= kMaxVessels || !vessels_[id]) return nullptr;
  return &*vessels_[id];
}

int SoundAddon::IdOf(const void *vessel) const {
  for (int id = 0; id < kMaxVessels; ++id)
    if (vessels_[id] && vessels_[id]->vessel == vessel) return id;
  return -1;
}

// A connected vessel gets the id it already has, a new one the lowest free id. An id released by
// ForgetVessel is therefore handed out again, and the fresh record keeps the former vessel's slots
// and options from showing through. Null or a full table gives -1.
int SoundAddon::VesselSoundId(const void *vessel) {
  if (!vessel) return -1;
  if (int id = IdOf(vessel); id >= 0) return id;
  for (int id = 0; id < kMaxVessels; ++id) {
    if (!vessels_[id]) {
      vessels_[id] = VesselSounds{};
      vessels_[id]->vessel = vessel;
      return id;
    }
  }
  Log("no free sound id: " + std::to_string(kMaxVessels) + " vessels are connected");
  return -1;
}

void SoundAddon::ForgetVessel(const void *vessel) {
  if (int id = IdOf(vessel); id >= 0) vessels_[id].reset();
}

int SoundAddon::ReplaceStock(int id, const char *file, int which) {
  VesselSounds *v = Live(id);
  if (!v || !file || which < 10 || which > 43) return 0;
  v->replaced[which] = file;
  return 1;
}

int SoundAddon::LoadWave(int id, int slot, const char *file, int extended) {
  VesselSounds *v = Live(id);
  if (!v || slot < 1 || slot > kSlots || !file || !*file || extended < 0 || extended > 8) return 0;
  // A missing file does not fail the load: the slot only notes whether the file was found.
  v->slots[slot] = Slot{file, extended, FindFile(root_, "", file).has_value()};
  // Loading ends what the slot was playing; otherwise IsPlaying would go on answering for the old
  // wave.
  v->playing[slot].reset();
  if (v->exclusive_slot == slot) v->exclusive_slot = 0;
  return 1;
}

int SoundAddon::Option(int id, int option, int onoff) {
  VesselSounds *v = Live(id);
  if (!v || option < 1 || option > 24) return 0;
  v->options[option] = onoff;
  return 1;
}

int SoundAddon::PlayWave(int id, int slot, int loop, int volume, int frequency, bool exclusive) {
  VesselSounds *v = Live(id);
  if (!v || slot < 1 || slot > kSlots || !v->slots[slot]) return 0;
  const double now = Now();
  const std::string &file = v->slots[slot]->file;
  // The exclusive wave ignores the loop flag, as the add-on's radio channel does.
  const bool looped = loop != 0 && !exclusive;
  // Lengths are found by the same file string that LoadWave was given. The length is read once,
  // here, so a later SetWaveLength does not change a wave already started.
  double length = kDefaultWaveLength;
  if (auto it = lengths_.find(file); it != lengths_.end()) length = it->second;
  if (exclusive) {
    // Slots count from 1, so 0 means no exclusive wave. With slot 3 exclusive, an exclusive play
    // of slot 5 ends 3 and takes its place.
    if (v->exclusive_slot) v->playing[v->exclusive_slot].reset();
    v->exclusive_slot = slot;
  } else if (v->exclusive_slot == slot) {
    v->exclusive_slot = 0;
  }
  v->playing[slot] = {now, looped ? std::numeric_limits<double>::infinity() : now + length};
  plays_.push_back({now, id, slot, file, loop, volume, frequency, exclusive});
  if (report_) {
    report_("sound", std::string(exclusive ? "play exclusive" : "play") + " id=" + std::to_string(id) +
                         " slot=" + std::to_string(slot) + " file=" + file + " loop=" + std::to_string(loop) +
                         " volume=" + std::to_string(volume) + " frequency=" + std::to_string(frequency));
  }
  return 1;
}

int SoundAddon::IsPlaying(int id, int slot) {
  VesselSounds *v = Live(id);
  if (!v || slot < 1 || slot > kSlots || !v->playing[slot]) return 0;
  // The end time itself no longer counts: a 2 s wave started at 10 plays at 11.9 but not at 12. A
  // looped wave ends at infinity, so the clock alone never finishes it.
  return Now() < v->playing[slot]->second ? 1 : 0;
}

int SoundAddon::Stop(int id, int slot) {
  VesselSounds *v = Live(id);
  if (!v || slot < 1 || slot > kSlots || !v->slots[slot]) return 0;
  v->playing[slot].reset();
  if (v->exclusive_slot == slot) v->exclusive_slot = 0;
  return 1;
}

void SoundAddon::SetWaveLength(const std::string &file, double seconds) { lengths_[file] = seconds; }

namespace {

SoundAddon &Addon() { return CurrentPlatform().sound(); }

// The add-on's entry points, with the names and parameters the vessel binds by name.
int GetVesselSoundID3(void *hVessel) { return Addon().VesselSoundId(hVessel); }
int ReplaceStockOBSound3(int id, const char *file, int which) { return Addon().ReplaceStock(id, file, which); }
int LoadVesselWaveOBSound3(int id, int wav, const char *file, int extended) {
  return Addon().LoadWave(id, wav, file, extended);
}
int SoundOption3(int id, int option, int onoff) { return Addon().Option(id, option, onoff); }
int PlayVesselWaveOBSound3(int id, int wav, int loop, int volume, int frequency) {
  return Addon().PlayWave(id, wav, loop, volume, frequency, false);
}
int PlayVesselExclusiveWaveOBSound3(int id, int wav, int loop, int volume, int frequency) {
  return Addon().PlayWave(id, wav, loop, volume, frequency, true);
}
int IsPlayingVesselWave3(int id, int wav) { return Addon().IsPlaying(id, wav); }
int StopVesselWave3(int id, int wav) { return Addon().Stop(id, wav); }

template <typename F>
FARPROC Export(F *fn) {
  // The signature is lost here; a caller must cast back to the exact function type before calling.
  return reinterpret_cast<FARPROC>(fn);
}

}  // namespace

std::vector<std::pair<std::string, FARPROC>> SoundAddonExports() {
  return {
      {"GetVesselSoundID3", Export(&GetVesselSoundID3)},
      {"ReplaceStockOBSound3", Export(&ReplaceStockOBSound3)},
      {"LoadVesselWaveOBSound3", Export(&LoadVesselWaveOBSound3)},
      {"SoundOption3", Export(&SoundOption3)},
      {"PlayVesselWaveOBSound3", Export(&PlayVesselWaveOBSound3)},
      {"PlayVesselExclusiveWaveOBSound3", Export(&PlayVesselExclusiveWaveOBSound3)},
      {"IsPlayingVesselWave3", Export(&IsPlayingVesselWave3)},
      {"StopVesselWave3", Export(&StopVesselWave3)},
  };
}

}  // namespace sim
