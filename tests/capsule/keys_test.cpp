// Key dispatch: the private codes of the input boxes first, then releases, Shift and Control, then the plain
// keys of the descent (L, W, P, J, D, M).
#include <gtest/gtest.h>

#include <cstring>

#include "tests/capsule/descent_support.h"

namespace {

using kq2test::DescentFixture;
using kq2test::Press;

class Keys : public DescentFixture {};

TEST_F(Keys, PrivateCodesCountWhetherTheKeyIsDownOrNot) {
  struct Case {
    const char *text;
    double ballast;  // [kg] afterwards, from 0
  };
  for (const Case &c : {Case{"250.5000", 250.5}, Case{"12", 12}, Case{"no number", 0}, Case{"", 0}, Case{"nan", 0}}) {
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

}  // namespace
