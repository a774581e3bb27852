// The docking port riding on the ring: the re-dock while docked and the ring moves, the first frame, the
// restore at post-creation, the mate's spin, and the docking sounds through the sound add-on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/capsule/descent_support.h"

namespace {

using kq2test::DescentFixture;
using kq2test::Inspect;
using kq2test::Press;

const VECTOR3 kMateSpin = {{0, 0, 0.02}};  // [rad/s] about the common port axis

class DockingPort : public DescentFixture {
 protected:
  void SetUp() override { Begin(false); }
  // A fresh world, with or without the sound add-on, and the docking target 30 m away.
  void Begin(bool sound) {
    v_ = nullptr;
    world_.reset();
    sim::WorldConfig config = kq2test::Config(KQ2_ROOT_DIR);
    config.sound_addon = sound;
    world_ = std::make_unique<sim::World>(config);
    v_ = &kq2test::NewCapsule(*world_);
    VESSELSTATUS vs = kq2test::Orbiting(*world_);
    vs.rpos.z += 30;
    target_ = world_->CreateVessel("Target", "KQ2/docking_target", vs);
  }
  kq2_capsule_inspector M() const { return Inspect(*v_); }
  ::Vessel &T() const { return *world_->Find(target_); }
  // The ring and cone as a loaded scenario would leave them, then one step to put the port there.
  void SetRing(int state, double pos) {
    M().nose_cone_state() = MECH_OPEN;
    M().ring_state() = state;
    M().ring_pos() = pos;
    world_->Step();
  }
  // Docked at the port where it is now, the target moved onto the capsule and spinning about the port axis.
  void DockTarget() {
    ASSERT_EQ(Api()->Dock(target_, 0, 0, 1), 0);
    oapiGetVesselInterface(target_)->SetAngularVel(kMateSpin);
  }
  double Separation() const { return dist(v_->State().rpos, T().State().rpos); }  // [m] between the origins
  int Count(const std::string &kind) const {
    return static_cast<int>(std::count_if(world_->Events().begin(), world_->Events().end(),
                                          [&](const sim::Event &e) { return e.kind == kind; }));
  }
  std::vector<std::string> Sounds() const {
    std::vector<std::string> out;
    for (const sim::Event &e : world_->Events()) {
      if (e.kind == "sound" && e.text.rfind("play", 0) == 0) out.push_back(e.text.substr(0, e.text.find(" file=")));
    }
    return out;
  }
  VECTOR3 MateSpin() const {
    VECTOR3 w;
    oapiGetVesselInterface(target_)->GetAngularVel(w);
    return w;
  }

  OBJHANDLE target_ = nullptr;
};

// Free, the port tracks the ring, so a capture happens at the ring's present position.
TEST_F(DockingPort, PortFollowsTheRingWhileFree) {
  M().nose_cone_state() = MECH_OPEN;
  M().ring_state() = MECH_OPENING;
  for (int i = 0; i < 600; ++i) {
    world_->Step();
    if (i % 100 == 0 || i == 599) {
      EXPECT_NEAR(v_->Docks().At(0)->pos.z, 3.228 + M().ring_shift(), 1e-12) << "step " << i;
    }
  }
  EXPECT_EQ(M().ring_state(), MECH_OPEN);
  EXPECT_NEAR(v_->Docks().At(0)->pos.z, 3.228 + 0.4332, 6e-5);
  const sim::DockPort &port = *v_->Docks().At(0);
  EXPECT_EQ(port.dir.z, 1.0);
  EXPECT_EQ(port.rot.y, 1.0);
}

// Retracting a captured ring draws the two together by the ring's travel; the mate keeps its spin. The last
// re-dock is in the step before the ring reaches 0, so at most one step's travel is left over.
TEST_F(DockingPort, RetractionDrawsTheVesselsTogetherAndTheMateKeepsItsSpin) {
  SetRing(MECH_OPEN, 1.0);
  DockTarget();
  world_->Step();
  const double extended = Separation();
  ASSERT_EQ(Press(*world_, OAPI_KEY_V), 1);
  int redocks = Count("undock");
  for (int i = 0; i < 520; ++i) world_->Step();
  redocks = Count("undock") - redocks;
  ASSERT_EQ(M().ring_state(), MECH_CLOSED);
  ASSERT_EQ(v_->GetDockStatus(v_->Docks().At(0)), target_) << "still docked";
  EXPECT_NEAR(redocks, 500, 1);
  const double travel = extended - Separation();
  EXPECT_LT(travel, 0.4332 + 1e-4);
  EXPECT_GT(travel, 0.4332 - 0.002 * 0.4332 / 0.25);  // less at most one step of the ring's fastest travel
  const VECTOR3 w = MateSpin();
  EXPECT_NEAR(w.x, kMateSpin.x, 1e-9);
  EXPECT_NEAR(w.y, kMateSpin.y, 1e-9);
  EXPECT_NEAR(w.z, kMateSpin.z, 1e-9);

  // Extending again moves them apart; an open ring leaves them where they are.
  ASSERT_EQ(Press(*world_, OAPI_KEY_V), 1);
  for (int i = 0; i < 520; ++i) world_->Step();
  ASSERT_EQ(M().ring_state(), MECH_OPEN);
  const double apart = Separation();
  EXPECT_NEAR(apart, extended, 0.002);
  const int undocks = Count("undock");
  for (int i = 0; i < 50; ++i) world_->Step();
  EXPECT_EQ(Count("undock"), undocks);
  EXPECT_NEAR(Separation(), apart, 1e-6);
}

// The first frame after loading never re-docks, even with the ring moving; the second does.
TEST_F(DockingPort, NoRedockInTheFirstFrame) {
  M().nose_cone_state() = MECH_OPEN;
  M().ring_state() = MECH_CLOSING;
  M().ring_pos() = 0.5;
  DockTarget();
  ASSERT_EQ(M().first_frame(), 1);
  world_->Step();
  EXPECT_EQ(Count("undock"), 0);
  EXPECT_EQ(M().first_frame(), 0);
  world_->Step();
  EXPECT_EQ(Count("undock"), 1);
  EXPECT_EQ(Count("dock"), 2);
}

// A ring saved in its last step stops in the first frame after loading, where its port is held: the second
// frame takes the port to where the ring came to rest, once.
TEST_F(DockingPort, APortHeldInTheFirstFrameFollowsTheRingInTheSecond) {
  M().nose_cone_state() = MECH_OPEN;
  M().ring_state() = MECH_CLOSING;
  M().ring_pos() = 0.001;
  ASSERT_EQ(Api()->Dock(target_, 0, 0, 1), 0);
  v_->Interface2()->clbkPostCreation();
  const int undocks = Count("undock"), docks = Count("dock");
  world_->Step();
  ASSERT_EQ(M().ring_state(), MECH_CLOSED);
  EXPECT_EQ(Count("undock"), undocks);
  for (int i = 0; i < 5; ++i) world_->Step();
  EXPECT_EQ(Count("undock"), undocks + 1);
  EXPECT_EQ(Count("dock"), docks + 1);
}

// A scenario saved with the ring out: the simulator joins the pair at the retracted port, and post-creation
// puts the capsule back at the extended port, the mate spinning at the saved rate, without a sound.
TEST_F(DockingPort, PostCreationRestoresADockAtTheExtendedRing) {
  Begin(true);
  ASSERT_EQ(Api()->Dock(target_, 0, 0, 1), 0);
  const double retracted = Separation();
  M().nose_cone_state() = MECH_OPEN;
  M().ring_state() = MECH_OPEN;
  M().ring_pos() = 1.0;
  M().ring_shift() = 0.4332;
  M().mate_angvel() = kMateSpin;
  v_->Interface2()->clbkPostCreation();
  EXPECT_NEAR(Separation() - retracted, 0.4332, 1e-9);
  EXPECT_NEAR(MateSpin().z, kMateSpin.z, 1e-12);
  EXPECT_TRUE(Sounds().empty());
  world_->Step();
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(M().dock_snd_state(), 0);
}

// Which dock event sounds, by the ring's state and the sound state; only the slot and the kind of play count.
TEST_F(DockingPort, DockEventsSoundByTheRingsState) {
  const struct {
    const char *what;
    int ring, snd_state;
    bool docking;
    const char *sound;  // nullptr: none
    int snd_state_after;
  } cases[] = {
      {"dock, ring closed", MECH_CLOSED, 0, true, "play exclusive id=0 slot=2", 1},
      {"dock, ring open", MECH_OPEN, 0, true, "play exclusive id=0 slot=1", 0},
      {"dock, ring opening", MECH_OPENING, 0, true, nullptr, 0},
      {"dock, ring closing", MECH_CLOSING, 0, true, nullptr, 0},
      {"undock", MECH_OPEN, 0, false, "play exclusive id=0 slot=4", 0},
      {"dock during the docking sound", MECH_CLOSED, 1, true, nullptr, 1},
      {"undock during the docking sound", MECH_CLOSED, 1, false, nullptr, 1},
      {"undock in a re-dock", MECH_CLOSING, 2, false, nullptr, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Begin(true);
    M().ring_state() = c.ring;
    M().dock_snd_state() = c.snd_state;
    v_->Interface2()->clbkDockEvent(0, c.docking ? target_ : nullptr);
    const std::vector<std::string> sounds = Sounds();
    if (c.sound) {
      ASSERT_EQ(sounds.size(), 1u);
      EXPECT_EQ(sounds[0], c.sound);
    } else {
      EXPECT_TRUE(sounds.empty());
    }
    EXPECT_EQ(M().dock_snd_state(), c.snd_state_after);
  }
}

// Docking with the ring retracted: the docking sound, then the dock complete once it has ended (2 s, the length
// of the stand-in's file in place of the add-on's own); a dock of the first frame is silent.
TEST_F(DockingPort, DockCompleteFollowsTheDockingSound) {
  Begin(true);
  ASSERT_EQ(Api()->Dock(target_, 0, 0, 1), 0);
  world_->Step();
  EXPECT_TRUE(Sounds().empty()) << "silent until the first frame is over";
  ASSERT_TRUE(Api()->Undock(0));
  ASSERT_EQ(Api()->Dock(target_, 0, 0, 1), 0);
  const double docked_at = world_->SimTime();
  EXPECT_EQ(M().dock_snd_state(), 1);
  while (M().dock_snd_state() == 1 && world_->SimTime() < 10) world_->Step();
  const std::vector<std::string> expected = {"play exclusive id=0 slot=4", "play exclusive id=0 slot=2",
                                             "play exclusive id=0 slot=3"};
  EXPECT_EQ(Sounds(), expected);
  // The pre-step that finds slot 2 silent runs at the start of the step that ends at this time.
  EXPECT_NEAR(world_->SimTime() - docked_at, 2.0 + world_->Dt(), 1e-9);
}

// Without the add-on nothing plays and nothing is ever playing: the pending dock-complete lasts one step.
TEST_F(DockingPort, WithoutTheSoundAddonTheDockingSequenceRunsSilently) {
  world_->Step();
  EXPECT_EQ(M().snd_id(), -1);
  ASSERT_EQ(Api()->Dock(target_, 0, 0, 1), 0);
  EXPECT_EQ(M().dock_snd_state(), 1);
  world_->Step();
  EXPECT_EQ(M().dock_snd_state(), 0);
  EXPECT_EQ(Count("sound"), 0);
}

}  // namespace

namespace {

class DockingSounds : public DockingPort {
 protected:
  // The plays in full: slot, file, loop, volume, frequency and length.
  std::vector<std::string> Plays() const {
    std::vector<std::string> out;
    for (const sim::Event &e : world_->Events()) {
      if (e.kind == "sound" && e.text.rfind("play", 0) == 0) out.push_back(e.text);
    }
    return out;
  }
};

// A ring that retracts with nothing at its port makes no docking: no sound, nothing pending.
TEST_F(DockingSounds, ARingRetractingWhileFreePlaysNoDockingSound) {
  Begin(true);
  SetRing(MECH_OPEN, 1.0);
  ASSERT_EQ(Press(*world_, OAPI_KEY_V), 1);
  for (int i = 0; i < 520 && M().ring_state() != MECH_CLOSED; ++i) world_->Step();
  ASSERT_EQ(M().ring_state(), MECH_CLOSED);
  for (int i = 0; i < 150; ++i) world_->Step();
  EXPECT_TRUE(Plays().empty()) << Plays().front();
  EXPECT_EQ(M().dock_snd_state(), 0);
}

// The whole sequence, each play as the add-on is asked for it: once, no loop, full volume, the file's own
// frequency (the lengths are those of the shipped files). Capture at the extended ring, the hard dock as it retracts,
// its completion, the undocking.
TEST_F(DockingSounds, EveryPlayOfTheDockingSequenceInFull) {
  Begin(true);
  SetRing(MECH_OPEN, 1.0);
  DockTarget();
  ASSERT_EQ(Press(*world_, OAPI_KEY_V), 1);
  for (int i = 0; i < 700; ++i) world_->Step();
  ASSERT_TRUE(Api()->Undock(0));
  const std::vector<std::string> expected = {
      "play exclusive id=0 slot=1 file=Sound\\_CustomVesselsSounds\\KQ2\\zel_sft_cap.wav loop=0 volume=255 "
      "frequency=0 length=1.070",
      "play id=0 slot=2 file=Sound\\Vessel\\docking.wav loop=0 volume=255 frequency=0 length=2.000",
      "play exclusive id=0 slot=3 file=Sound\\_CustomVesselsSounds\\KQ2\\zel_dock_cplt.wav loop=0 volume=255 "
      "frequency=0 length=1.805",
      "play exclusive id=0 slot=4 file=Sound\\Vessel\\undocking_radio.wav loop=0 volume=255 frequency=0 "
      "length=2.000",
  };
  EXPECT_EQ(Plays(), expected);
}

}  // namespace
