// Key dispatch: the private codes of the input boxes first, then releases, Shift and Control, then the plain
// keys of the descent (L, W, P, J, D, M), of the mechanisms and the abort (K, G, B, V, A, C), and the panel's
// Control keys (Ctrl+1 .. Ctrl+7).
#include <gtest/gtest.h>

#include <cstring>

#include "tests/capsule/descent_support.h"

namespace {

using kq2test::DescentFixture;
using kq2test::Inspect;
using kq2test::Press;

class Keys : public DescentFixture {};

TEST_F(Keys, PrivateCodesCountWhetherTheKeyIsDownOrNot) {
  struct Case {
    const char *text;
    double ballast;  // [kg] afterwards, from 0
  };
  for (const Case &c : {Case{"250.5000", 250.5}, Case{"12", 12}, Case{"no number", 0}, Case{"", 0}, Case{"nan", 0},
                        Case{"1e240", 0}, Case{"-1", 0}, Case{"6000.1", 0}, Case{"6000", 6000}}) {
    Start();
    char text[32];
    std::strcpy(text, c.text);
    EXPECT_EQ(world_->SendKey(KEY_SET_BALLAST, false, nullptr, text), 1) << c.text;
    EXPECT_EQ(D().ballast_mass, c.ballast) << c.text;
  }
  world_->Step();
  ASSERT_EQ(D().payload_free_slots, 0);
  char any[] = "whatever";
  EXPECT_EQ(world_->SendKey(KEY_RECOUNT_PAYLOAD, false, nullptr, any), 1);
  EXPECT_EQ(D().payload_free_slots, -1);
}

// Every key of the table is consumed, also when its condition makes it do nothing; others go to the simulator.
TEST_F(Keys, DescentKeysAreConsumedAndOthersAreNot) {
  for (DWORD key : {OAPI_KEY_L, OAPI_KEY_W, OAPI_KEY_P, OAPI_KEY_J, OAPI_KEY_D, OAPI_KEY_M}) {
    Start();
    EXPECT_EQ(Press(*world_, key), 1) << key;
  }
  for (DWORD key : {OAPI_KEY_Q, OAPI_KEY_E, OAPI_KEY_R, OAPI_KEY_Z}) EXPECT_EQ(Press(*world_, key), 0) << key;
}

// Releases, Shift (with or without Control) and Control leave the chutes and the trunk alone.
TEST_F(Keys, ReleasesAndModifiedKeysAreLeftToTheSimulator) {
  struct Case {
    const char *what;
    std::initializer_list<DWORD> held;
    bool down;
  };
  const Case cases[] = {
      {"release", {}, false},
      {"left Shift", {OAPI_KEY_LSHIFT}, true},
      {"right Shift", {OAPI_KEY_RSHIFT}, true},
      {"left Control", {OAPI_KEY_LCONTROL}, true},
      {"right Control", {OAPI_KEY_RCONTROL}, true},
      {"Control and Shift", {OAPI_KEY_LCONTROL, OAPI_KEY_RSHIFT}, true},
  };
  for (const Case &c : cases) {
    for (DWORD key : {OAPI_KEY_L, OAPI_KEY_M, OAPI_KEY_D, OAPI_KEY_W}) {
      EXPECT_EQ(Press(*world_, key, c.held, c.down), 0) << c.what << " " << key;
    }
    EXPECT_EQ(D().chutes_armed, 0) << c.what;
    EXPECT_EQ(D().trunk_release_state, 2) << c.what;
    EXPECT_EQ(D().rcs_reentry_mode, 0) << c.what;
    EXPECT_EQ(world_->OpenInputBox(), nullptr) << c.what;
  }
}

TEST_F(Keys, ArmingKeyTogglesAndClearsItsOwnKeyState) {
  char kstate[256] = {};
  kstate[OAPI_KEY_L] = static_cast<char>(0x80);
  EXPECT_EQ(world_->SendKey(OAPI_KEY_L, true, nullptr, kstate), 1);
  EXPECT_EQ(kstate[OAPI_KEY_L], 0);
  EXPECT_EQ(D().chutes_armed, 1);
  EXPECT_EQ(Press(*world_, OAPI_KEY_L), 1);
  EXPECT_EQ(D().chutes_armed, 0);
}

// Each key moves its own mechanism and nothing else; with Shift held (Control or not) none is consumed.
TEST_F(Keys, MechanismKeysCommandTheirOwnMechanism) {
  const char *const names[] = {"nose hatch", "side hatch", "nose cone", "flag",    "cover 1", "cover 2",
                               "cover 3",    "cover 4",    "cover 5",   "cover 6", "switch"};
  auto field = [&](int n) -> int & {
    kq2_capsule_inspector m = Inspect(*v_);
    switch (n) {
      case 0:
        return m.nose_hatch_state();
      case 1:
        return m.side_hatch_state();
      case 2:
        return m.nose_cone_state();
      case 3:
        return m.c_key_flag();
      case 10:
        return m.panel_switch();
      default:
        return m.cover_state(n - 4);
    }
  };
  const struct {
    int field;  // index into names
    DWORD key;
    bool control;
    int after;
  } cases[] = {
      {0, OAPI_KEY_K, false, MECH_OPENING},
      {1, OAPI_KEY_G, false, MECH_OPENING},
      {2, OAPI_KEY_B, false, MECH_OPENING},
      {3, OAPI_KEY_C, false, 1},
      {4, OAPI_KEY_1, true, MECH_OPENING},
      {5, OAPI_KEY_2, true, MECH_OPENING},
      {6, OAPI_KEY_3, true, MECH_OPENING},
      {7, OAPI_KEY_4, true, MECH_OPENING},
      {8, OAPI_KEY_5, true, MECH_OPENING},
      {9, OAPI_KEY_6, true, MECH_OPENING},
      {10, OAPI_KEY_7, true, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(names[c.field]);
    Start();
    EXPECT_EQ(Press(*world_, c.key, {OAPI_KEY_LSHIFT}), 0);
    EXPECT_EQ(Press(*world_, c.key, {OAPI_KEY_LCONTROL, OAPI_KEY_RSHIFT}), 0);
    // A letter of the plain table means nothing with Control.
    if (!c.control) {
      EXPECT_EQ(Press(*world_, c.key, {OAPI_KEY_LCONTROL}), 0);
    }
    for (int n = 0; n < 11; ++n) EXPECT_EQ(field(n), 0) << names[n];
    EXPECT_EQ(c.control ? Press(*world_, c.key, {OAPI_KEY_RCONTROL}) : Press(*world_, c.key), 1);
    for (int n = 0; n < 11; ++n) EXPECT_EQ(field(n), n == c.field ? c.after : 0) << names[n];
  }
  // A second press reverses a mechanism in travel; the flag and the switch flip back.
  Start();
  for (DWORD key : {OAPI_KEY_K, OAPI_KEY_K, OAPI_KEY_C, OAPI_KEY_C}) ASSERT_EQ(Press(*world_, key), 1);
  EXPECT_EQ(Inspect(*v_).nose_hatch_state(), MECH_CLOSING);
  EXPECT_EQ(Inspect(*v_).c_key_flag(), 0);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Press(*world_, OAPI_KEY_7, {OAPI_KEY_LCONTROL}), 1);
  EXPECT_EQ(Inspect(*v_).panel_switch(), 0);
}

// V and A are consumed whatever their conditions say: a ring without a cone, an abort without a launcher.
TEST_F(Keys, RingAndAbortKeysAreConsumedWhenTheyDoNothing) {
  EXPECT_EQ(Press(*world_, OAPI_KEY_V), 1);
  EXPECT_EQ(Inspect(*v_).ring_state(), MECH_CLOSED);
  world_->Step();
  ASSERT_EQ(Inspect(*v_).abort_state(), ABORT_DONE);
  EXPECT_EQ(Press(*world_, OAPI_KEY_A), 1);
  EXPECT_EQ(Inspect(*v_).abort_state(), ABORT_DONE);
}

}  // namespace
