// The capsule's connection to the sound add-on at post-creation: its wave slots, the replaced stock sound and
// the option it switches off; the files of the root folder its slots name, each read as a sound of its own
// length; without the add-on, nothing.
#include <gtest/gtest.h>

#include <string>

#include "sim/platform/platform.h"
#include "tests/capsule/capsule_test_support.h"

namespace {

using kq2test::Inspect;
using kq2test::NewCapsule;

// The flag is the only setting that differs between the two tests; everything else comes from the
// same root folder.
std::unique_ptr<sim::World> MakeWorld(bool sound) {
  sim::WorldConfig config = kq2test::Config(KQ2_ROOT_DIR);
  config.sound_addon = sound;
  return std::make_unique<sim::World>(config);
}

TEST(CapsuleSound, ConnectsAndLoadsItsFourDockingSounds) {
  auto world = MakeWorld(true);
  ::Vessel &a = NewCapsule(*world, "A");
  ::Vessel &b = NewCapsule(*world, "B");
  EXPECT_EQ(Inspect(a).snd_id(), 0);
  EXPECT_EQ(Inspect(b).snd_id(), 1);
  const sim::SoundAddon::VesselSounds *s = world->platform().sound().Vessel(Inspect(b).snd_id());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->vessel, b.Handle());
  const struct {
    int slot;
    const char *file;
  } slots[] = {
      {1, "Sound\\_CustomVesselsSounds\\KQ2\\zel_sft_cap.wav"},
      {2, "Sound\\Vessel\\docking.wav"},
      {3, "Sound\\_CustomVesselsSounds\\KQ2\\zel_dock_cplt.wav"},
      {4, "Sound\\Vessel\\undocking_radio.wav"},
  };
  for (const auto &w : slots) {
    ASSERT_TRUE(s->slots[w.slot]) << w.slot;
    EXPECT_EQ(s->slots[w.slot]->file, w.file);
    EXPECT_EQ(s->slots[w.slot]->extended, 0);
    // The capsule's own sounds (and the stand-in's for the add-on's own) are there and read, not played for
    // the length the add-on gives a file it cannot read.
    EXPECT_TRUE(s->slots[w.slot]->file_present) << w.file;
    EXPECT_EQ(s->slots[w.slot]->sample_rate, 22050) << w.file;
    EXPECT_GT(s->slots[w.slot]->frames, 11025) << w.file;
  }
  for (const sim::Event &e : world->Events()) EXPECT_EQ(e.text.find("OrbiterSound"), std::string::npos) << e.text;
  for (int slot = 5; slot <= sim::SoundAddon::kSlots; ++slot) EXPECT_FALSE(s->slots[slot]) << slot;
  ASSERT_EQ(s->replaced.size(), 1u);
  EXPECT_EQ(s->replaced.at(10), "Sound\\Vessel\\attsustain.wav");
  ASSERT_EQ(s->options.size(), 1u);
  EXPECT_EQ(s->options.at(8), 0);
  EXPECT_TRUE(world->platform().sound().Plays().empty());
}

TEST(CapsuleSound, WithoutTheAddonTheCapsuleHasNoSoundId) {
  auto world = MakeWorld(false);
  ::Vessel &v = NewCapsule(*world);
  EXPECT_EQ(Inspect(v).snd_id(), -1);
  EXPECT_EQ(world->platform().sound().IdOf(v.Handle()), -1);
  // A few steps give the capsule's step code the chance to log a sound event, which would fail the
  // check below.
  for (int i = 0; i < 5; ++i) world->Step();
  for (const sim::Event &e : world->Events()) EXPECT_NE(e.kind, "sound") << e.text;
}

}  // namespace
