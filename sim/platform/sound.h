// The stand-in sound add-on, "OrbiterSound.dll" of the module registry.
//
// It plays nothing: it keeps, per vessel, what a vessel asked for (its sound id,
// loaded wave slots, replaced stock sounds, options) and a timeline of plays, and
// answers "is this slot playing?" from simulation time:
//  - a play lasts as long as its file: the length is read from the file's header
//    (libsndfile) when the slot is loaded, and a frequency other than 0 plays the
//    file's samples at that rate; a file that is not under the root folder, or not
//    a sound file, plays for kDefaultWaveLength (2.0 s of simulation time) and is
//    told once in the log. A looped play lasts until it is stopped;
//  - playing a slot again restarts it; loading a slot again stops it;
//  - a vessel has at most one exclusive wave: a new exclusive play stops the
//    exclusive wave still playing (on the same or another slot), not the others.
// Every play, stop and replacement (of a playing wave, or of a stock sound) is
// reported as a "sound" event with the vessel's id, the slot and the file.
// Without a live sound id every call fails (0), as the real add-on does.
#pragma once

#include <windows.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sim {

// Kept outside SoundAddon so that they are complete types where SoundAddon's members use them.
struct SoundSlot {
  std::string file;
  int extended = 0;           // EXTENDEDPLAY value
  bool file_present = false;  // the file exists under the root folder
  // Read from the file's header; 0 when it is absent or no sound file.
  long long frames = 0;
  int sample_rate = 0;  // [Hz]
};

struct SoundPlay {
  double t;  // [s] simulation time of the start
  int id;
  int slot;
  std::string file;
  int loop;
  int volume;     // 0..255 as asked
  int frequency;  // [Hz] 0: the file's own rate
  bool exclusive;
  double length;  // [s] of simulation time, infinite while looping
};

struct VesselSounds {
  static constexpr int kSlots = 60;  // wave slots 1..60
  const void *vessel = nullptr;
  std::array<std::optional<SoundSlot>, kSlots + 1> slots;  // [1..60]
  std::map<int, std::string> replaced;                     // stock sound number -> file
  std::map<int, int> options;                              // option number -> on/off as given
  // Per slot: when the current play started and ends ([s], end infinite while looping).
  std::array<std::optional<std::pair<double, double>>, kSlots + 1> playing;
  int exclusive_slot = 0;  // slot of the last exclusive play, 0: none
};

class SoundAddon {
 public:
  using Report = std::function<void(const std::string &kind, const std::string &text)>;
  using Slot = SoundSlot;
  using Play = SoundPlay;
  using VesselSounds = sim::VesselSounds;

  static constexpr int kMaxVessels = 60;               // sound ids 0..59
  static constexpr int kSlots = VesselSounds::kSlots;  // wave slots 1..60
  static constexpr double kDefaultWaveLength = 2.0;    // [s]

  SoundAddon(std::filesystem::path root, Report report, std::function<double()> clock);

  // The add-on's operations, with the semantics of its exports (0/-1 on failure).
  int VesselSoundId(const void *vessel);
  int ReplaceStock(int id, const char *file, int which);
  int LoadWave(int id, int slot, const char *file, int extended);
  int Option(int id, int option, int onoff);
  int PlayWave(int id, int slot, int loop, int volume, int frequency, bool exclusive);
  int IsPlaying(int id, int slot);
  int Stop(int id, int slot);

  // The core calls this when a vessel goes, so that its id is free again and a
  // later vessel at the same address does not inherit its slots.
  void ForgetVessel(const void *vessel);

  // [s] How long one play of a loaded slot lasts at `frequency` (0: the file's own rate).
  static double PlayLength(const Slot &slot, int frequency);

  // Inspection.
  const VesselSounds *Vessel(int id) const;
  int IdOf(const void *vessel) const;  // -1 when the vessel has none
  const std::vector<Play> &Plays() const { return plays_; }

 private:
  VesselSounds *Live(int id);
  double Now() const { return clock_ ? clock_() : 0.0; }
  bool StillPlaying(const VesselSounds &v, int slot) const;
  void Log(const std::string &text) const;
  void Event(const std::string &text) const;
  Slot ReadSlot(const std::string &file, int extended);

  std::filesystem::path root_;
  Report report_;
  std::function<double()> clock_;
  std::array<std::optional<VesselSounds>, kMaxVessels> vessels_;
  std::vector<Play> plays_;
  std::set<std::string> complained_;  // files told in the log as missing or unreadable
};

}  // namespace sim
