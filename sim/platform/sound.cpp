/*
 * Keeps sound state per vessel under a small integer id and decides whether a wave is playing by
 * comparing its end time with the injected clock, so nothing has to be ticked. A vessel obtains
 * its id from VesselSoundId first; the other operations resolve that id through Live and return 0
 * when it is free or out of range. LoadWave fills a slot from the file's header, PlayWave turns
 * the slot's length into a start and an end, and Stop or a reload clears them. Plays are also
 * appended to a timeline that ForgetVessel leaves alone.
 */
#include "sim/platform/sound.h"

#include <sndfile.h>

#include <cstdio>
#include <limits>

#include "sim/files/files.h"

namespace sim {

namespace {

std::string Seconds(double s) {
  // Infinity stands for a looped play; the "%.3f" below would print it as inf.
  if (s == std::numeric_limits<double>::infinity()) return "loop";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", s);
  return text;
}

std::string Where(int id, int slot, const std::string &file) {
  return "id=" + std::to_string(id) + " slot=" + std::to_string(slot) + " file=" + file;
}

}  // namespace

SoundAddon::SoundAddon(std::filesystem::path root, Report report, std::function<double()> clock)
    : root_(std::move(root)), report_(std::move(report)), clock_(std::move(clock)) {}

void SoundAddon::Log(const std::string &text) const {
  if (report_) report_("log", "OrbiterSound: " + text);
}

void SoundAddon::Event(const std::string &text) const {
  if (report_) report_("sound", text);
}

SoundAddon::VesselSounds *SoundAddon::Live(int id) {
  // The id indexes vessels_ directly, so the range test has to come before the lookup.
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

int SoundAddon::VesselSoundId(const void *vessel) {
  if (!vessel) return -1;
  // A vessel that asks again gets the id it already holds, with its slots intact. Otherwise the
  // lowest free id is taken, so an id given up by ForgetVessel is soon reused.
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
  Event("replace stock id=" + std::to_string(id) + " sound=" + std::to_string(which) + " file=" + file);
  return 1;
}

// Only the header is read: the length is all the stand-in needs of a sound. A file that is missing or that
// libsndfile cannot read is told once in the log, however many vessels load it.
SoundAddon::Slot SoundAddon::ReadSlot(const std::string &file, int extended) {
  // frames and sample_rate start at 0. The early returns below leave them so, and PlayLength takes
  // that as the sign to use the default length.
  Slot slot{file, extended};
  const std::string fallback = "; it plays for " + Seconds(kDefaultWaveLength) + " s";
  auto complain = [&](const std::string &why) {
    // The set holds names as the vessel spelled them, so one file under two spellings is logged
    // twice.
    if (complained_.insert(file).second) Log(file + why + fallback);
  };
  const std::optional<std::filesystem::path> path = FindFile(root_, "", file);
  if (!path) {
    complain(" is not there");
    return slot;
  }
  slot.file_present = true;
  SF_INFO info = {};
  SNDFILE *sf = sf_open(path->c_str(), SFM_READ, &info);
  if (!sf) {
    // With no handle to ask, libsndfile gives the error of the failed open for a null argument.
    complain(std::string(" is no sound file it can read (") + sf_strerror(nullptr) + ")");
    return slot;
  }
  sf_close(sf);
  if (info.samplerate <= 0 || info.frames <= 0) {
    complain(" holds no sound");
    return slot;
  }
  slot.frames = info.frames;
  slot.sample_rate = info.samplerate;
  return slot;
}

// 44100 frames recorded at 22050 Hz last 2 s; with a frequency of 44100 they last 1 s. For a slot
// without a readable header the frequency has no effect.
double SoundAddon::PlayLength(const Slot &slot, int frequency) {
  if (slot.sample_rate <= 0) return kDefaultWaveLength;
  const int rate = frequency > 0 ? frequency : slot.sample_rate;
  return static_cast<double>(slot.frames) / rate;
}

bool SoundAddon::StillPlaying(const VesselSounds &v, int slot) const {
  // The end is exclusive: a play from 10 s to 12 s is over at exactly 12 s. An expired entry may
  // stay in playing, so a set entry alone does not mean sound.
  return v.playing[slot] && Now() < v.playing[slot]->second;
}

int SoundAddon::LoadWave(int id, int slot, const char *file, int extended) {
  VesselSounds *v = Live(id);
  if (!v || slot < 1 || slot > kSlots || !file || !*file || extended < 0 || extended > 8) return 0;
  // This must precede the assignment below, which overwrites the old file name. A playing slot is
  // a loaded one, because PlayWave refuses empty slots.
  if (StillPlaying(*v, slot)) Event("replace " + Where(id, slot, v->slots[slot]->file) + " by file=" + file);
  v->slots[slot] = ReadSlot(file, extended);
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
  const double length = looped ? std::numeric_limits<double>::infinity() : PlayLength(*v->slots[slot], frequency);
  if (exclusive) {
    const int old = v->exclusive_slot;
    // Restarting the same slot is no replacement and is not reported; its entry is overwritten
    // further down.
    if (old && old != slot && StillPlaying(*v, old)) {
      Event("replace " + Where(id, old, v->slots[old]->file) + " by slot=" + std::to_string(slot));
    }
    if (old) v->playing[old].reset();
    v->exclusive_slot = slot;
  } else if (v->exclusive_slot == slot) {
    // A plain play turns the slot into an ordinary wave, so the next exclusive play on another
    // slot leaves it running.
    v->exclusive_slot = 0;
  }
  v->playing[slot] = {now, now + length};
  plays_.push_back({now, id, slot, file, loop, volume, frequency, exclusive, length});
  Event(std::string(exclusive ? "play exclusive " : "play ") + Where(id, slot, file) + " loop=" + std::to_string(loop) +
        " volume=" + std::to_string(volume) + " frequency=" + std::to_string(frequency) + " length=" + Seconds(length));
  return 1;
}

int SoundAddon::IsPlaying(int id, int slot) {
  VesselSounds *v = Live(id);
  if (!v || slot < 1 || slot > kSlots) return 0;
  return StillPlaying(*v, slot) ? 1 : 0;
}

int SoundAddon::Stop(int id, int slot) {
  VesselSounds *v = Live(id);
  if (!v || slot < 1 || slot > kSlots || !v->slots[slot]) return 0;
  // Stopping a loaded but silent slot still succeeds; it just produces no event.
  if (StillPlaying(*v, slot)) Event("stop " + Where(id, slot, v->slots[slot]->file));
  v->playing[slot].reset();
  if (v->exclusive_slot == slot) v->exclusive_slot = 0;
  return 1;
}

}  // namespace sim
