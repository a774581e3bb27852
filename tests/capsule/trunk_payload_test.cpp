// Trunk and payload: the mass model, ballast and payload through the simulator's input boxes, payload release,
// the trunk release and its refusals, and the trunk jettison with the payloads it takes along.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/capsule/descent_support.h"

namespace {

using kq2test::DescentFixture;
using kq2test::Inspect;
using kq2test::Orbiting;
using kq2test::Press;
using kq2test::ScratchRoot;

constexpr double kWithTrunk = 3602.0 + 1500.0;  // [kg] empty mass of a new capsule
constexpr double kCargoMass = 800.0;            // [kg]

void ExpectVector(const VECTOR3 &a, const VECTOR3 &b, double tol, const std::string &what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// A root folder with payload classes: one that can hang from a parent, one with no attachment point, and a
// carrier with a point for children.
class TrunkPayload : public DescentFixture {
 protected:
  void SetUp() override {
    root_.Write(
        "Config/Vessels/cargo.cfg",
        "ClassName = cargo\nSize = 1\nMass = 800\nBEGIN_ATTACHMENT\nP 0 0 0  0 0 1  0 1 0  CG\nEND_ATTACHMENT\n");
    root_.Write("Config/Vessels/bare.cfg", "ClassName = bare\nSize = 1\nMass = 100\n");
    root_.Write("Config/Vessels/carrier.cfg",
                "ClassName = carrier\nSize = 5\nMass = 9000\nBEGIN_ATTACHMENT\nC 0 0 5  0 0 1  0 -1 0  RV\n"
                "END_ATTACHMENT\n");
    Start(0.02, root_.path());
  }
  // Child points of the capsule's own, for payloads; the capsule itself makes none.
  ATTACHMENTHANDLE AddSlot(double z) {
    return Api()->CreateAttachment(false, _V(0, 0, z), _V(0, 0, -1), _V(0, 1, 0), "PL", false);
  }
  OBJHANDLE New(const std::string &name, const std::string &cls) {
    VESSELSTATUS vs = Orbiting(*world_);
    vs.rpos.y += 100;
    return world_->CreateVessel(name, cls, vs);
  }
  OBJHANDLE Child(ATTACHMENTHANDLE slot) const { return Api()->GetAttachmentStatus(slot); }
  void Attach(OBJHANDLE payload, ATTACHMENTHANDLE slot) {
    VESSEL *p = oapiGetVesselInterface(payload);
    ASSERT_TRUE(Api()->AttachChild(payload, slot, p->GetAttachmentHandle(true, 0)));
  }
  double EmptyMass() const { return v_->GetEmptyMass(); }
  const sim::InputBox *Box() const { return world_->OpenInputBox(); }

  ScratchRoot root_;
};

// --- Mass model -------------------------------------------------------------------------------------------

TEST_F(TrunkPayload, EmptyMassFollowsTrunkAndDrogueCover) {
  struct Case {
    int trunk_jettisoned, drogue_cover_gone;
    double mass;  // [kg]
  };
  for (const Case &c : {Case{0, 0, 5102}, Case{1, 0, 3602}, Case{0, 1, 5100}, Case{1, 1, 3600}}) {
    Start(0.02, root_.path());
    Inspect(*v_).set_loaded_descent(DROGUE_STOWED, MAIN_PACKED, 0, c.trunk_jettisoned, c.drogue_cover_gone);
    v_->Interface2()->clbkPostCreation();
    EXPECT_EQ(EmptyMass(), c.mass) << c.trunk_jettisoned << c.drogue_cover_gone;
    // The meshes of what a loaded state says has gone are removed with it.
    EXPECT_EQ(v_->Meshes().at(Inspect(*v_).mi_capsule() + 5).deleted, c.trunk_jettisoned == 1);
    EXPECT_EQ(v_->Meshes().at(Inspect(*v_).mi_capsule() + 4).deleted, c.drogue_cover_gone == 1);
  }
}

TEST_F(TrunkPayload, PostCreationRemovesTheDrogueMeshesOfALoadedChuteState) {
  struct Case {
    int drogue_state;
    bool cover_gone, drogue_gone;
  };
  for (const Case &c : {Case{DROGUE_STOWED, false, false}, Case{DROGUE_INFLATING, true, false},
                        Case{DROGUE_DEPLOYED, true, false}, Case{DROGUE_RELEASED, true, true}}) {
    Start(0.02, root_.path());
    Inspect(*v_).set_loaded_descent(c.drogue_state, MAIN_PACKED, 0, 0, 0);
    v_->Interface2()->clbkPostCreation();
    const UINT mi = Inspect(*v_).mi_capsule();
    EXPECT_EQ(v_->Meshes().at(mi + 4).deleted, c.cover_gone) << c.drogue_state;
    EXPECT_EQ(v_->Meshes().at(mi + 2).deleted, c.drogue_gone) << c.drogue_state;
    EXPECT_EQ(EmptyMass(), kWithTrunk) << "the cover's mass goes only with drogue_cover_gone";
  }
}

// --- Ballast ----------------------------------------------------------------------------------------------

TEST_F(TrunkPayload, BallastKeyOpensTheBoxAndReappliesTheMassAtOnce) {
  Api()->SetEmptyMass(1234);
  EXPECT_EQ(Press(*world_, OAPI_KEY_W), 1);
  ASSERT_NE(Box(), nullptr);
  EXPECT_EQ(Box()->title, "Enter Ballast Mass (kg, 0-6000)");
  EXPECT_EQ(Box()->visible_length, 50);
  EXPECT_EQ(Box()->initial, "");
  EXPECT_EQ(Box()->usrdata, nullptr);
  EXPECT_EQ(EmptyMass(), kWithTrunk);
  EXPECT_EQ(D().payload_free_slots, -1);
}

// The value passes through single precision and four decimals, and reaches the mass with the next recount.
TEST_F(TrunkPayload, BallastEntriesInRangeAreTakenAndOthersRefused) {
  struct Case {
    const char *text;
    bool accepted;
    double ballast;  // [kg]
  };
  const Case cases[] = {
      {"250", true, 250},        {"6000", true, 6000}, {"0", true, 0},       {"123.456789", true, 123.4568},
      {"  42.5 kg", true, 42.5}, {"1e3", true, 1000},  {"6000.5", false, 0}, {"-1", false, 0},
      {"-0.001", false, 0},      {"abc", false, 0},    {"", false, 0},       {"nan", false, 0},
      {"inf", false, 0},
  };
  for (const Case &c : cases) {
    Start(0.02, root_.path());
    Press(*world_, OAPI_KEY_W);
    EXPECT_EQ(world_->AnswerInputBox(c.text), c.accepted) << c.text;
    EXPECT_EQ(Box() == nullptr, c.accepted) << "a refused entry leaves the box open: " << c.text;
    EXPECT_EQ(D().ballast_mass, c.ballast) << c.text;
    EXPECT_EQ(EmptyMass(), kWithTrunk) << "not before the next step: " << c.text;
    world_->Step();
    EXPECT_EQ(EmptyMass(), kWithTrunk + c.ballast) << c.text;
  }
}

// --- Payload ----------------------------------------------------------------------------------------------

TEST_F(TrunkPayload, PayloadKeyOpensTheBoxOnlyWithAFreeSlotCounted) {
  EXPECT_EQ(Press(*world_, OAPI_KEY_P), 1);
  EXPECT_EQ(Box(), nullptr) << "no child point at all";
  world_->Step();
  EXPECT_EQ(D().payload_free_slots, 0);
  EXPECT_EQ(Press(*world_, OAPI_KEY_P), 1);
  EXPECT_EQ(Box(), nullptr);

  ATTACHMENTHANDLE slot = AddSlot(1.0);
  Press(*world_, OAPI_KEY_W);  // asks for a recount
  world_->CancelInputBox();
  EXPECT_EQ(Press(*world_, OAPI_KEY_P), 1);
  EXPECT_EQ(Box(), nullptr) << "-1: not counted yet";
  world_->Step();
  EXPECT_EQ(D().payload_free_slots, 1);
  EXPECT_EQ(Press(*world_, OAPI_KEY_P), 1);
  ASSERT_NE(Box(), nullptr);
  EXPECT_EQ(Box()->title, "Enter Payload by Name");
  EXPECT_EQ(Box()->visible_length, 50);
  EXPECT_EQ(D().payload_free_slots, -1);
  world_->CancelInputBox();

  Attach(New("Cargo", "cargo"), slot);
  world_->Step();
  EXPECT_EQ(D().payload_free_slots, 0) << "the one slot is taken";
  EXPECT_EQ(Press(*world_, OAPI_KEY_P), 1);
  EXPECT_EQ(Box(), nullptr);
}

TEST_F(TrunkPayload, PayloadEntriesNameAVesselByTheirFirstWord) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {"Cargo", true}, {"Cargo Module 2", true}, {"  Cargo", true}, {"Nobody", false}, {"Earth", false},
      {"KQ2", false},  {"Bare", false},          {"Busy", false},   {"", false},       {std::string(400, 'C'), false},
  };
  for (const Case &c : cases) {
    Start(0.02, root_.path());
    ATTACHMENTHANDLE slot = AddSlot(1.0);
    AddSlot(1.5);
    OBJHANDLE cargo = New("Cargo", "cargo");
    New("Bare", "bare");
    // Busy hangs from another vessel by its only point.
    OBJHANDLE busy = New("Busy", "cargo");
    VESSEL *holder = oapiGetVesselInterface(New("Holder", "carrier"));
    ASSERT_TRUE(holder->AttachChild(busy, holder->GetAttachmentHandle(false, 0),
                                    oapiGetVesselInterface(busy)->GetAttachmentHandle(true, 0)));
    world_->Step();
    ASSERT_EQ(D().payload_free_slots, 2);
    Press(*world_, OAPI_KEY_P);
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(world_->AnswerInputBox(c.text), c.accepted) << c.text.substr(0, 20);
    EXPECT_EQ(Child(slot), c.accepted ? cargo : nullptr) << c.text.substr(0, 20);
    world_->Step();
    EXPECT_EQ(D().payload_mass, c.accepted ? kCargoMass : 0.0) << c.text.substr(0, 20);
    EXPECT_EQ(EmptyMass(), kWithTrunk + (c.accepted ? kCargoMass : 0.0)) << c.text.substr(0, 20);
    EXPECT_EQ(D().payload_free_slots, c.accepted ? 1 : 2) << c.text.substr(0, 20);
  }
}

TEST_F(TrunkPayload, PayloadIsRefusedWhenEverySlotIsTaken) {
  ATTACHMENTHANDLE slot = AddSlot(1.0);
  world_->Step();
  Press(*world_, OAPI_KEY_P);
  ASSERT_NE(Box(), nullptr);
  Attach(New("First", "cargo"), slot);  // taken while the box is open
  New("Second", "cargo");
  EXPECT_FALSE(world_->AnswerInputBox("Second"));
  EXPECT_EQ(world_->Find("Second")->ParentAttachment(), nullptr);
}

// One payload per press, in the order of the slots, released without a push.
TEST_F(TrunkPayload, JettisonKeyReleasesOnePayloadPerPressInSlotOrder) {
  ATTACHMENTHANDLE first = AddSlot(1.0), second = AddSlot(1.5);
  OBJHANDLE a = New("A", "cargo"), b = New("B", "cargo");
  Attach(a, first);
  Attach(b, second);
  world_->Step();
  EXPECT_EQ(EmptyMass(), kWithTrunk + 2 * kCargoMass);

  EXPECT_EQ(Press(*world_, OAPI_KEY_J), 1);
  EXPECT_EQ(Child(first), nullptr);
  EXPECT_EQ(Child(second), b);
  EXPECT_EQ(D().payload_free_slots, -1);
  world_->Step();
  EXPECT_EQ(EmptyMass(), kWithTrunk + kCargoMass);
  EXPECT_EQ(Press(*world_, OAPI_KEY_J), 1);
  EXPECT_EQ(Child(second), nullptr);
  world_->Step();
  EXPECT_EQ(D().payload_free_slots, 2);
  EXPECT_EQ(Press(*world_, OAPI_KEY_J), 1);
  EXPECT_EQ(world_->Find("A")->ParentAttachment(), nullptr);
  EXPECT_EQ(world_->Find("B")->ParentAttachment(), nullptr);
  EXPECT_EQ(D().payload_mass, 0.0);
}

// --- Trunk release and jettison ---------------------------------------------------------------------------

// One second from the command; a position of exactly 0 does not count yet.
TEST_F(TrunkPayload, TrunkGoesInTheFirstStepAfterOneSecondOfRelease) {
  Start(0.25, root_.path());
  const UINT anim = Inspect(*v_).anim_trunk_release();
  world_->Step();
  EXPECT_EQ(v_->Animations().State(anim), 1.0) << "latched";
  EXPECT_EQ(Press(*world_, OAPI_KEY_M), 1);
  EXPECT_EQ(D().trunk_release_state, 1);
  for (int step = 1; step <= 4; ++step) {
    world_->Step();
    EXPECT_EQ(D().trunk_release_pos, 1 - 0.25 * step) << step;
    EXPECT_EQ(v_->Animations().State(anim), 1 - 0.25 * step) << step;
    EXPECT_EQ(D().trunk_jettisoned, 0) << step;
  }
  EXPECT_EQ(Part("_Trunk"), nullptr);
  world_->Step();
  const kq2_capsule_inspector::Descent d = D();
  EXPECT_EQ(d.trunk_jettisoned, 1);
  EXPECT_EQ(d.trunk_release_state, 0);
  EXPECT_EQ(d.trunk_release_pos, 0.0);
  EXPECT_NE(Part("_Trunk"), nullptr);
  EXPECT_EQ(Press(*world_, OAPI_KEY_M), 1);
  EXPECT_EQ(D().trunk_release_state, 0) << "refused once the trunk has gone";
}

// The World refuses steps of no length, so the pre-step is called as a paused simulator would call it.
TEST_F(TrunkPayload, StepsOfNoTimeHoldTheRelease) {
  Press(*world_, OAPI_KEY_M);
  for (int i = 0; i < 10; ++i) v_->Interface2()->clbkPreStep(world_->SimTime(), 0.0, world_->Mjd());
  EXPECT_EQ(D().trunk_release_state, 1);
  EXPECT_EQ(D().trunk_release_pos, 1.0);
  EXPECT_EQ(D().trunk_jettisoned, 0);
}

// The trunk leaves from its mesh offset, 0.3 m/s aft, with the capsule's attitude and spin; the capsule is
// 1500 kg lighter and gets its body lift.
TEST_F(TrunkPayload, TrunkLeavesFromItsOffsetWithTheCapsulesStateAndAPushAft) {
  Start(0.25, root_.path());
  v_->MutableState().R = kq2test::EulerRotation(0.4, 1.1, -0.6);
  v_->MutableState().omega = _V(0.02, -0.01, 0.005);
  Press(*world_, OAPI_KEY_M);
  for (int i = 0; i < 4; ++i) world_->Step();
  ASSERT_EQ(D().trunk_jettisoned, 0);
  // The jettison step's pre-step alone, so that the trunk is read as it was made, before any integration.
  const sim::FlightState before = v_->State();
  v_->Interface2()->clbkPreStep(world_->SimTime(), world_->Dt(), world_->Mjd());
  ASSERT_EQ(D().trunk_jettisoned, 1);
  ::Vessel *trunk = Part("_Trunk");
  ASSERT_NE(trunk, nullptr);
  EXPECT_EQ(trunk->ClassName(), "KQ2/kq2_trunk");
  const sim::FlightState &ts = trunk->State();
  ExpectVector(ts.rpos, mul(before.R, _V(0, 0, -2.23)) + before.rpos, 1e-6, "trunk position");
  ExpectVector(ts.rvel, before.rvel + mul(before.R, _V(0, 0, -0.3)), 1e-9, "trunk velocity");
  ExpectVector(ts.omega, before.omega, 1e-15, "trunk spin");
  for (int i = 0; i < 3; ++i) {
    ExpectVector(kq2test::Column(ts.R, i), kq2test::Column(before.R, i), 1e-12, "trunk axis " + std::to_string(i));
  }
  EXPECT_EQ(ts.status, 0);
  EXPECT_TRUE(v_->Meshes().at(Inspect(*v_).mi_capsule() + 5).deleted) << "trunk mesh";
  EXPECT_NE(D().af_body_v, nullptr);
  EXPECT_NE(D().af_body_h, nullptr);
  EXPECT_EQ(EmptyMass(), 3602.0);
}

// A payload whose origin lies more than 0.6 m behind the capsule's is in the trunk and goes with it; one further
// forward stays. All of them are found before any is deleted.
TEST_F(TrunkPayload, JettisonDeletesThePayloadsInTheTrunk) {
  ATTACHMENTHANDLE aft1 = AddSlot(-2.0), fwd = AddSlot(-0.5), aft2 = AddSlot(-1.0);
  OBJHANDLE a = New("InTrunk1", "cargo"), f = New("Forward", "cargo"), b = New("InTrunk2", "cargo");
  Attach(a, aft1);
  Attach(f, fwd);
  Attach(b, aft2);
  // In free flight, so that the payloads ride along with the capsule from step to step.
  v_->MutableState().R = kq2test::EulerRotation(0.4, 1.1, -0.6);
  world_->Step();
  EXPECT_EQ(EmptyMass(), kWithTrunk + 3 * kCargoMass);

  Press(*world_, OAPI_KEY_M);
  for (int i = 0; i < 100 && D().trunk_jettisoned == 0; ++i) world_->Step();
  ASSERT_EQ(D().trunk_jettisoned, 1);
  EXPECT_EQ(world_->Find("InTrunk1"), nullptr);
  EXPECT_EQ(world_->Find("InTrunk2"), nullptr);
  EXPECT_EQ(world_->DeletedVessels().size(), 2u);
  EXPECT_EQ(Child(fwd), f);
  EXPECT_EQ(D().payload_free_slots, -1);
  world_->Step();
  EXPECT_EQ(D().payload_free_slots, 2);
  EXPECT_EQ(EmptyMass(), 3602.0 + kCargoMass);
}

// The trunk takes at most 64 payloads with it: one more stays attached, and the log says so.
TEST_F(TrunkPayload, JettisonDeletesAtMostSixtyFourPayloadsAndLogsTheRest) {
  const int kPayloads = 65;
  for (int i = 0; i < kPayloads; ++i) Attach(New("P" + std::to_string(i), "cargo"), AddSlot(-1.0 - 0.01 * i));
  JettisonTrunk();
  EXPECT_EQ(world_->DeletedVessels().size(), 64u);
  EXPECT_NE(world_->Find("P64"), nullptr) << "the last slot's payload is beyond the 64";
  EXPECT_EQ(world_->Find("P63"), nullptr);
  EXPECT_EQ(kq2test::CountLines(*world_, "more than 64 payloads in the trunk; those beyond stay attached"), 1);
}

// A released part is the capsule's name and its suffix in 255 characters: a long name is cut, the suffix kept.
TEST_F(TrunkPayload, APartsNameKeepsItsSuffixWhenTheCapsulesNameIsLong) {
  const std::string long_name(300, 'K');
  Start(0.02, root_.path(), long_name);
  JettisonTrunk();
  EXPECT_NE(world_->Find(std::string(249, 'K') + "_Trunk"), nullptr);
}

TEST_F(TrunkPayload, ASootedTrunkLeavesAsTheSootedClass) {
  Inspect(*v_).set_hull_tex_stage(-1);
  JettisonTrunk();
  ASSERT_NE(Part("_Trunk"), nullptr);
  EXPECT_EQ(Part("_Trunk")->ClassName(), "KQ2/kq2_trunk_sd");
}

// Held by a parent at either point, or docked, the release is refused (and the key still consumed).
TEST_F(TrunkPayload, TrunkReleaseIsRefusedWhileHeldOrDocked) {
  enum Hold { kLauncher, kCarrier, kDocked };
  for (Hold hold : {kLauncher, kCarrier, kDocked}) {
    Start(0.02, root_.path());
    if (hold == kLauncher) {
      VESSEL *l = oapiGetVesselInterface(New("Launcher", "KQ2/launcher"));
      ASSERT_TRUE(l->AttachChild(v_->Handle(), l->GetAttachmentHandle(false, 0), Api()->GetAttachmentHandle(true, 0)));
    } else if (hold == kCarrier) {
      VESSEL *c = oapiGetVesselInterface(New("Carrier", "carrier"));
      ASSERT_TRUE(c->AttachChild(v_->Handle(), c->GetAttachmentHandle(false, 0), Api()->GetAttachmentHandle(true, 1)));
    } else {
      ASSERT_EQ(Api()->Dock(New("Target", "KQ2/docking_target"), 0, 0, 1), 0);
    }
    EXPECT_EQ(Press(*world_, OAPI_KEY_M), 1) << hold;
    EXPECT_EQ(D().trunk_release_state, 2) << hold;
    for (int i = 0; i < 100; ++i) world_->Step();
    EXPECT_EQ(D().trunk_jettisoned, 0) << hold;
  }
}

}  // namespace
