// The stand-in sound add-on, through its exports as a vessel module binds them: ids, checked calls, how long
// a wave plays (its file's length), exclusive waves, and the events it reports.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sim/platform/platform.h"

namespace {

// Drives the sound add-on through function pointers fetched by name from its module, as a vessel
// would. The fixture gives each test a temporary root folder and a platform with sound, makes that
// platform current and binds the exports. A test then asks for a vessel id, loads a file into a
// slot of that id and plays the slot. Whether a wave still plays depends on now_, which tests move
// by hand, so nothing waits for real time. Results are checked in the return codes, in the
// reported events and in the add-on's own records.
struct Event {
  std::string kind, text;
};

// A canonical 16-bit PCM wave file of `frames` silent frames, written byte by byte (not with the library the
// add-on reads it with).
void WriteWave(const std::filesystem::path &file, uint32_t frames, uint32_t rate, uint16_t channels) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  // Wave files are little-endian; shifting the bytes out one at a time gives that order on
  // whatever host runs the test.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&](uint16_t v) {
    out.put(static_cast<char>(v & 0xff));
    out.put(static_cast<char>(v >> 8));
  };
  // Two bytes per sample and channel: 44100 stereo frames take 44100 * 2 * 2 = 176400 bytes.
  const uint32_t data = frames * channels * 2;
  out << "RIFF";
  // The RIFF size counts what follows it: 4 bytes of "WAVE", 8 + 16 for the format chunk and 8 for
  // the data chunk's header make 36, plus the samples.
  u32(36 + data);
  out << "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(channels);
  u32(rate);
  // Bytes per second, followed by bytes per frame; both must agree with the rate, channels and
  // sample width.
  u32(rate * channels * 2);
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  out << "data";
  u32(data);
  for (uint32_t i = 0; i < data; ++i) out.put(0);
}

class SoundAddon : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "kq2_sound_XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's, so it needs a mutable string, and root_
    // can be set only afterwards.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    root_ = templ;
    platform_ = std::make_unique<sim::Platform>(root_, false, true);
    platform_->on_event = [this](std::string kind, std::string text) { events_.push_back({kind, text}); };
    platform_->clock = [this] { return now_; };
    sim::SetCurrentPlatform(platform_.get());
    // The lookup goes to the current platform, so it has to come after SetCurrentPlatform.
    HMODULE m = GetModuleHandleA("OrbiterSound.dll");
    ASSERT_NE(m, nullptr);
    Bind(m, "GetVesselSoundID3", id_of);
    Bind(m, "ReplaceStockOBSound3", replace);
    Bind(m, "LoadVesselWaveOBSound3", load);
    Bind(m, "SoundOption3", option);
    Bind(m, "PlayVesselWaveOBSound3", play);
    Bind(m, "PlayVesselExclusiveWaveOBSound3", play_exclusive);
    Bind(m, "IsPlayingVesselWave3", is_playing);
    Bind(m, "StopVesselWave3", stop);
  }
  // The platform goes before its folder. The error_code overload keeps a failed cleanup from
  // throwing out of TearDown.
  void TearDown() override {
    platform_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // F is deduced from the member passed in, so that member's declaration decides the signature of
  // the cast; the compiler cannot check it against the export. A failed ASSERT leaves Bind but not
  // SetUp, yet gtest then skips the test body.
  template <typename F>
  void Bind(HMODULE m, const char *name, F &fn) {
    fn = reinterpret_cast<F>(GetProcAddress(m, name));
    ASSERT_NE(fn, nullptr) << name;
  }
  std::vector<std::string> Of(const std::string &kind) const {
    std::vector<std::string> out;
    for (const auto &e : events_)
      if (e.kind == kind) out.push_back(e.text);
    return out;
  }
  std::vector<std::string> Sounds() const { return Of("sound"); }
  sim::SoundAddon &addon() { return platform_->sound(); }

  std::filesystem::path root_;
  std::unique_ptr<sim::Platform> platform_;
  std::vector<Event> events_;
  double now_ = 0.0;  // [s]
  int (*id_of)(void *) = nullptr;
  int (*replace)(int, const char *, int) = nullptr;
  // Arguments are id, slot, file and play mode; the result is 1 when accepted and 0 when refused.
  int (*load)(int, int, const char *, int) = nullptr;
  int (*option)(int, int, int) = nullptr;
  // Arguments are id, slot, loop flag, volume and frequency in Hz, where 0 keeps the file's own
  // rate.
  int (*play)(int, int, int, int, int) = nullptr;
  int (*play_exclusive)(int, int, int, int, int) = nullptr;
  int (*is_playing)(int, int) = nullptr;
  int (*stop)(int, int) = nullptr;
  // Just the addresses matter. There are more of them than the 60 ids, so that running out can be
  // tested.
  int vessels_[70] = {};  // stand-ins for vessel handles
};

TEST_F(SoundAddon, EachVesselGetsOneOfSixtyIds) {
  EXPECT_EQ(id_of(nullptr), -1);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(id_of(&vessels_[i]), i);
  EXPECT_EQ(id_of(&vessels_[7]), 7);  // asking again gives the same id
  EXPECT_EQ(id_of(&vessels_[60]), -1);
  // A vessel that goes frees its id; the next vessel starts with nothing loaded.
  ASSERT_EQ(load(3, 1, "a.wav", 0), 1);
  addon().ForgetVessel(&vessels_[3]);
  // IdOf asks without assigning, whereas id_of would give the vessel a new id.
  EXPECT_EQ(addon().IdOf(&vessels_[3]), -1);
  // The other 59 ids are still taken, so the freed 3 is the one that can be handed out.
  EXPECT_EQ(id_of(&vessels_[61]), 3);
  EXPECT_EQ(play(3, 1, 0, 255, 0), 0);
}

TEST_F(SoundAddon, CallsAreCheckedAndRecordedPerVessel) {
  const int id = id_of(&vessels_[0]);
  ASSERT_EQ(id, 0);
  struct Case {
    const char *what;
    int result, expected;
  };
  // A braced list is evaluated in order, so the calls run from top to bottom here, before the loop
  // compares a single result. The pairs sit on the limits: slots 1 to 60, play modes up to 8,
  // stock sounds 10 to 43.
  const Case cases[] = {
      {"load slot 1", load(id, 1, "Sound\\_CustomVesselsSounds\\KQ2\\zel_sft_cap.wav", 0), 1},
      {"load slot 60", load(id, 60, "b.wav", 8), 1},
      {"load slot 0", load(id, 0, "b.wav", 0), 0},
      {"load slot 61", load(id, 61, "b.wav", 0), 0},
      {"load without file", load(id, 2, nullptr, 0), 0},
      {"load bad play mode", load(id, 2, "b.wav", 9), 0},
      {"load unknown id", load(1, 2, "b.wav", 0), 0},
      {"load id 60", load(60, 2, "b.wav", 0), 0},
      {"replace 10", replace(id, "Sound\\Vessel\\attsustain.wav", 10), 1},
      {"replace 43", replace(id, "yes", 43), 1},
      {"replace 9", replace(id, "x.wav", 9), 0},
      {"replace 44", replace(id, "x.wav", 44), 0},
      {"option 8", option(id, 8, 0), 1},
      {"option 0", option(id, 0, 0), 0},
      {"option 25", option(id, 25, 1), 0},
      {"play empty slot", play(id, 5, 0, 255, 0), 0},
      {"play slot 61", play(id, 61, 0, 255, 0), 0},
      {"stop empty slot", stop(id, 5), 0},
  };
  for (const Case &c : cases) EXPECT_EQ(c.result, c.expected) << c.what;

  const auto *v = addon().Vessel(id);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->slots[1]);
  EXPECT_EQ(v->slots[1]->file, "Sound\\_CustomVesselsSounds\\KQ2\\zel_sft_cap.wav");
  // Loading a file that does not exist is accepted; the slot merely remembers that it was missing.
  EXPECT_FALSE(v->slots[1]->file_present);
  EXPECT_EQ(v->slots[60]->extended, 8);
  // The refused loads into slot 2 must leave nothing behind.
  EXPECT_FALSE(v->slots[2]);
  EXPECT_EQ(v->replaced.at(10), "Sound\\Vessel\\attsustain.wav");
  EXPECT_EQ(v->options.at(8), 0);
  EXPECT_EQ(v->options.size(), 1u);
  // Accepted replacements are reported as sound events; loads, options and refused calls are not.
  const std::vector<std::string> expected = {"replace stock id=0 sound=10 file=Sound\\Vessel\\attsustain.wav",
                                             "replace stock id=0 sound=43 file=yes"};
  EXPECT_EQ(Sounds(), expected);
}

// 12 000 frames at 8 kHz last 1.5 s, at 16 kHz 0.75 s; a file that is missing, no sound file or one without
// samples plays 2 s and is told in the log once, however many vessels load it.
TEST_F(SoundAddon, AWavePlaysForTheLengthOfItsFile) {
  WriteWave(root_ / "Sound/_CustomVesselsSounds/KQ2/zel_sft_cap.wav", 12000, 8000, 1);
  // 44100 frames at 22050 Hz last 2 s, the same as the fallback length. What shows that the file
  // was really read is that the log does not mention it.
  WriteWave(root_ / "Sound/Vessel/docking.wav", 44100, 22050, 2);
  std::filesystem::create_directories(root_ / "Sound/Vessel");
  std::ofstream(root_ / "Sound/Vessel/noise.wav") << "not a sound file\n";
  WriteWave(root_ / "Sound/Vessel/empty.wav", 0, 22050, 1);
  const int id = id_of(&vessels_[0]);
  const struct {
    int slot;
    const char *file;
    int frequency;  // [Hz]
    double length;  // [s]
    bool present;
  } cases[] = {
      {1, "Sound\\_CustomVesselsSounds\\KQ2\\zel_sft_cap.wav", 0, 1.5, true},
      {2, "Sound\\_CustomVesselsSounds\\KQ2\\zel_sft_cap.wav", 16000, 0.75, true},
      {3, "sound\\vessel\\DOCKING.wav", 0, 2.0, true},  // stereo at 22.05 kHz, found without regard to case
      {4, "Sound\\Vessel\\missing.wav", 0, 2.0, false},
      {5, "Sound\\Vessel\\noise.wav", 0, 2.0, true},
      {6, "Sound\\Vessel\\empty.wav", 0, 2.0, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(load(id, c.slot, c.file, 0), 1);
    // Present means that a file was found, not that it could be read: noise.wav and empty.wav
    // count as present.
    EXPECT_EQ(addon().Vessel(id)->slots[c.slot]->file_present, c.present);
    // The clock is set back for each case, and starting from 10 rather than 0 shows that the end
    // is measured from the start of the play.
    now_ = 10.0;
    ASSERT_EQ(play(id, c.slot, 0, 255, c.frequency), 1);
    EXPECT_DOUBLE_EQ(addon().Plays().back().length, c.length);
    // A wave plays from its start up to, but not including, its end: 1.5 s started at 10 still
    // plays just before 11.5 and has ended at 11.5.
    for (const double dt : {0.0, c.length - 1e-9}) {
      now_ = 10.0 + dt;
      EXPECT_EQ(is_playing(id, c.slot), 1) << "at +" << dt;
    }
    now_ = 10.0 + c.length;
    EXPECT_EQ(is_playing(id, c.slot), 0);
  }
  const std::vector<std::string> told = {
      "OrbiterSound: Sound\\Vessel\\missing.wav is not there; it plays for 2.000 s",
      "OrbiterSound: Sound\\Vessel\\noise.wav is no sound file it can read (Format not recognised.); it plays "
      "for 2.000 s",
      "OrbiterSound: Sound\\Vessel\\empty.wav holds no sound; it plays for 2.000 s"};
  EXPECT_EQ(Of("log"), told);
  const int other = id_of(&vessels_[1]);
  for (const auto &c : cases) ASSERT_EQ(load(other, c.slot, c.file, 0), 1);
  EXPECT_EQ(Of("log"), told);
  EXPECT_EQ(Sounds()[0],
            "play id=0 slot=1 file=Sound\\_CustomVesselsSounds\\KQ2\\zel_sft_cap.wav loop=0 volume=255 "
            "frequency=0 length=1.500");
}

TEST_F(SoundAddon, ALoopPlaysUntilStoppedAndEveryStopIsReported) {
  const int id = id_of(&vessels_[0]);
  ASSERT_EQ(load(id, 2, "docking.wav", 0), 1);
  ASSERT_EQ(play(id, 2, 1, 255, 0), 1);
  // Far beyond any wave's length, so a loop that ended with its file would show.
  now_ = 1000.0;
  EXPECT_EQ(is_playing(id, 2), 1);
  EXPECT_EQ(stop(id, 2), 1);
  EXPECT_EQ(is_playing(id, 2), 0);
  EXPECT_EQ(stop(id, 2), 1);  // nothing left to stop: accepted, not reported
  // Loading a slot that plays replaces its wave.
  ASSERT_EQ(play(id, 2, 0, 128, 22050), 1);
  ASSERT_EQ(load(id, 2, "other.wav", 0), 1);
  EXPECT_EQ(is_playing(id, 2), 0);
  // The second stop is missing because nothing was playing then. Loading over a playing wave gives
  // one "replace" line and no separate "stop".
  const std::vector<std::string> expected = {
      "play id=0 slot=2 file=docking.wav loop=1 volume=255 frequency=0 length=loop",
      "stop id=0 slot=2 file=docking.wav",
      "play id=0 slot=2 file=docking.wav loop=0 volume=128 frequency=22050 length=2.000",
      "replace id=0 slot=2 file=docking.wav by file=other.wav",
  };
  EXPECT_EQ(Sounds(), expected);
  ASSERT_EQ(addon().Plays().size(), 2u);
  const auto &p = addon().Plays()[1];
  EXPECT_DOUBLE_EQ(p.t, 1000.0);
  EXPECT_EQ(p.volume, 128);
  EXPECT_EQ(p.frequency, 22050);
  EXPECT_FALSE(p.exclusive);
}

TEST_F(SoundAddon, ANewExclusiveWaveReplacesTheExclusiveOneOnly) {
  const int id = id_of(&vessels_[0]);
  const int other = id_of(&vessels_[1]);
  // No w.wav is written to the root, so each of these waves lasts the fallback 2 s.
  for (int slot : {1, 2, 3}) ASSERT_EQ(load(id, slot, "w.wav", 0), 1);
  ASSERT_EQ(load(other, 1, "w.wav", 0), 1);

  ASSERT_EQ(play(id, 1, 0, 255, 0), 1);
  ASSERT_EQ(play_exclusive(id, 2, 1, 255, 0), 1);  // the loop flag means nothing here
  ASSERT_EQ(play_exclusive(other, 1, 0, 255, 0), 1);
  now_ = 1.0;
  ASSERT_EQ(play_exclusive(id, 3, 0, 255, 0), 1);
  EXPECT_EQ(is_playing(id, 1), 1);  // not exclusive: untouched
  EXPECT_EQ(is_playing(id, 2), 0);  // replaced
  EXPECT_EQ(is_playing(id, 3), 1);
  EXPECT_EQ(is_playing(other, 1), 1);  // another vessel's exclusive wave
  // Slot 3 started at 1.0 and lasts 2 s, so it ends exactly now.
  now_ = 3.0;
  EXPECT_EQ(is_playing(id, 3), 0);  // ended after 2.0 s, though asked to loop
  // The slot number stays after its wave has ended, so on its own it does not mean that something
  // is playing.
  EXPECT_EQ(addon().Vessel(id)->exclusive_slot, 3);
  // A new exclusive wave after the last one has ended replaces nothing.
  ASSERT_EQ(play_exclusive(id, 2, 0, 255, 0), 1);
  const std::vector<std::string> sounds = Sounds();
  // Five plays and one replacement; had the last call replaced the ended wave, there would be
  // seven.
  ASSERT_EQ(sounds.size(), 6u);
  // rfind with position 0 matches at the start alone, which makes this a prefix test. The loop
  // flag is reported as it was passed.
  EXPECT_EQ(sounds[1].rfind("play exclusive id=0 slot=2 file=w.wav loop=1", 0), 0u) << sounds[1];
  EXPECT_EQ(sounds[3], "replace id=0 slot=2 file=w.wav by slot=3");
  EXPECT_EQ(sounds[5].rfind("play exclusive id=0 slot=2", 0), 0u) << sounds[5];
}

}  // namespace
