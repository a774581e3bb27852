// The capsule's own scenario lines: their texts at the defaults, reading them back (case, partial lines,
// precision, values refused), what loading applies at once, and a changed state that saves to the same text.
#include <cstdio>
#include <sstream>

#include "tests/capsule/capsule_test_support.h"

namespace {

using kq2test::ScratchRoot;

const char *const kDefaultLines[] = {
    "HTCH 0 0.0000 0 0.0000 2 1.0000 0 0.0000",
    "PARA 2 1.0000 0.5000 0.0000 3 1.0000 0.0000 0",
    "TRGT 0 0 0",
    "PYLD 0 0 0.0000 0 0 0.0010 0 0.0 0.0000 0.0000",
    "BEAC 0 0 0",
    "CVRS 0 0 0 0 0 0 0",
    "CVRP 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000",
    "RING 0.0000 0.0000",
    "CABN 0",
    "MVRT 0.00000 0.00000 0.00000",
};

class ScenarioState : public ::testing::Test {
 protected:
  ScenarioState() : world_(kq2test::Config(root_.path())) {}

  // A capsule in orbit whose scenario block holds these lines after its status.
  ::Vessel &Load(const std::vector<std::string> &own, const std::string &name = "KQ2") {
    std::vector<std::string> lines = {"STATUS Orbiting Earth", "RPOS 6771010 0 0", "RVEL 0 0 7672.593"};
    lines.insert(lines.end(), own.begin(), own.end());
    ::Vessel *v = world_.Find(world_.CreateVesselFromScenario(name, kq2test::kCapsuleClass, lines));
    if (!v) throw std::runtime_error("capsule not created");
    return *v;
  }

  // The capsule's own lines as clbkSaveState writes them, the simulator's standard lines left out.
  std::vector<std::string> Saved(::Vessel &v) {
    FILEHANDLE f = oapiOpenFile("state.scn", FILE_OUT, SCENARIOS);
    v.Interface2()->clbkSaveState(f);
    oapiCloseFile(f, FILE_OUT);
    std::ifstream in(root_.path() / "Scenarios/state.scn");
    std::vector<std::string> own;
    for (std::string l; std::getline(in, l);) {
      std::istringstream words(l);
      std::string key;
      words >> key;
      for (const char *d : kDefaultLines) {
        if (key == std::string(d, 4)) own.push_back(l.substr(l.find(key)));
      }
    }
    return own;
  }

  double Anim(::Vessel &v, UINT anim) { return v.Animations().State(anim); }

  ScratchRoot root_;
  sim::World world_;
};

std::vector<std::string> Defaults() { return {std::begin(kDefaultLines), std::end(kDefaultLines)}; }

TEST_F(ScenarioState, ABlockWithoutTheLinesSavesTheDefaultTextsInOrderAfterTheStandardLines) {
  ::Vessel &v = Load({});
  EXPECT_EQ(Saved(v), Defaults());
  // The standard lines come first.
  std::ifstream in(root_.path() / "Scenarios/state.scn");
  std::string first;
  std::getline(in, first);
  EXPECT_NE(first.find("STATUS"), std::string::npos) << first;
}

TEST_F(ScenarioState, EveryFieldChangedSavesAndReloadsToTheSameText) {
  const std::vector<std::string> changed = {
      "HTCH 1 0.2500 3 0.7500 1 0.5000 2 0.4332",
      "PARA 0 0.1250 0.6000 0.3000 1 0.2000 0.1000 1",
      "TRGT 1 1 -1",
      "PYLD 2 1 1.0000 0 -2 0.8000 1 250.5 0.3500 0.7500",
      "BEAC 1 1 0",
      "CVRS 1 2 3 0 1 2 1",
      "CVRP 0.1000 0.2000 0.3000 0.4000 0.5000 0.6000",
      "RING 1.0000 0.9178",
      "CABN 1",
      "MVRT 0.01000 -0.02000 0.00300",
  };
  ::Vessel &v = Load(changed);
  EXPECT_EQ(Saved(v), changed);
}

TEST_F(ScenarioState, KeysMatchOnTheirFirstFourCharactersInAnyCase) {
  // The numbers follow the four key characters directly, so the first field of "RINGS" is "S", which is not
  // taken; the next token is the second field.
  ::Vessel &v = Load({"htch 1 0.5 0 0 2 1 0 0", "cabn1", "RINGS 0.5 0.25"});
  std::vector<std::string> want = Defaults();
  want[0] = "HTCH 1 0.5000 0 0.0000 2 1.0000 0 0.0000";
  want[7] = "RING 0.0000 0.5000";
  want[8] = "CABN 1";
  EXPECT_EQ(Saved(v), want);
  EXPECT_EQ(kq2test::CountLines(world_, "(value 1 \"S\"), the others were: RINGS 0.5 0.25"), 1);
}

TEST_F(ScenarioState, APartialLineSetsTheFieldsItHoldsAndLeavesTheRest) {
  ::Vessel &v = Load({"PYLD 2 0 1.0"});
  std::vector<std::string> want = Defaults();
  want[3] = "PYLD 2 0 1.0000 0 0 0.0010 0 0.0 0.0000 0.0000";
  EXPECT_EQ(Saved(v), want);
  EXPECT_EQ(kq2test::CountLines(world_, "was not taken"), 0) << "a short line is no error";
}

// Each field is the whole token in its place: a token that only begins with a number, or is a number in
// another notation than decimals, leaves its field as it was and is named in the log; the fields after it are
// read in their places.
TEST_F(ScenarioState, AFieldIsAWholeTokenOrItIsNotTaken) {
  struct Case {
    const char *line;
    const char *saved;
    const char *logged;  // the values named as not taken
  } cases[] = {
      // The leading 0 of the hexadecimal token is not the mains' state "inflated".
      {"PARA 0x7fffffff 1 0.5 0 3 1 0 1", "PARA 2 1.0000 0.5000 0.0000 3 1.0000 0.0000 1", "1 \"0x7fffffff\""},
      {"TRGT 1 x 1", "TRGT 1 0 1", "2 \"x\""},
      {"HTCH 1x 0.5 2,0 0.25 1 1 0 0", "HTCH 0 0.5000 0 0.2500 1 1.0000 0 0.0000", "1 \"1x\", 3 \"2,0\""},
      // A whole number field takes no fraction, a real no hexadecimal number.
      {"CABN 1.0", "CABN 0", "1 \"1.0\""},
      {"RING 0x0.8p0 0.5", "RING 0.0000 0.5000", "1 \"0x0.8p0\""},
      {"RING 0.5abc 1e-1", "RING 0.0000 0.1000", "1 \"0.5abc\""},
      {"RING 1e 0.5", "RING 0.0000 0.5000", "1 \"1e\""},
      {"CVRP - 0.5 . 0.25 +- 1", "CVRP 0.0000 0.5000 0.0000 0.2500 0.0000 1.0000", "1 \"-\", 3 \".\", 5 \"+-\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    ::Vessel &v = Load({c.line});
    for (const std::string &l : Saved(v)) {
      if (l.compare(0, 4, c.saved, 4) == 0) {
        EXPECT_EQ(l, c.saved);
      }
    }
    EXPECT_EQ(kq2test::CountLines(world_, std::string("(value ") + c.logged + "), the others were: " + c.line), 1);
    world_.RequestDelete(v.Handle());
    world_.Step();
  }
}

// What a decimal number may look like: a sign, digits with or without a point on either side, an exponent.
TEST_F(ScenarioState, DecimalNumbersInEveryFormAreTaken) {
  ::Vessel &v = Load({"CVRP +0.5 .25 1. 5e-1 2.5E-1 -0", "TRGT +1 -0 -1"});
  const std::vector<std::string> saved = Saved(v);
  EXPECT_EQ(saved[6], "CVRP 0.5000 0.2500 1.0000 0.5000 0.2500 0.0000");
  EXPECT_EQ(saved[2], "TRGT 1 0 -1");
  EXPECT_EQ(kq2test::CountLines(world_, "was not taken"), 0);
}

TEST_F(ScenarioState, BallastKeepsOneDecimalPositionsFourAndTheMateSpinFive) {
  ::Vessel &v = Load({"PYLD 0 0 0.123456 0 0 0.001 0 123.46 0 0", "MVRT 0.123456 0 -0.000004", "RING 0 -1e-17"});
  const std::vector<std::string> saved = Saved(v);
  EXPECT_EQ(saved[3], "PYLD 0 0 0.1235 0 0 0.0010 0 123.5 0.0000 0.0000");
  EXPECT_EQ(saved[9], "MVRT 0.12346 0.00000 0.00000") << "too small to show: no negative zero";
  EXPECT_EQ(saved[7], "RING 0.0000 0.0000");
  // The text as written is what a reload gives.
  ::Vessel &again = Load({saved[3]}, "KQ2-again");
  EXPECT_DOUBLE_EQ(kq2test::Inspect(again).descent().ballast_mass, 123.5);
}

// A number that is not finite, does not fit its field or lies outside what the capsule can be in is not taken;
// the others on the line are, and the log names the line once.
TEST_F(ScenarioState, ValuesOutOfRangeOrNotNumbersKeepTheFieldAndAreLogged) {
  struct Case {
    const char *line;
    const char *saved;
  } cases[] = {
      {"HTCH 1 nan 1 0.5 2 1 0 0", "HTCH 1 0.0000 1 0.5000 2 1.0000 0 0.0000"},
      {"HTCH 1 inf 1 -inf 2 1e400 0 0", "HTCH 1 0.0000 1 0.0000 2 1.0000 0 0.0000"},
      {"HTCH 99999999999 0.5 -2147483649 0.5 2 1 0 0", "HTCH 0 0.5000 0 0.5000 2 1.0000 0 0.0000"},
      // Outside the states and positions a mechanism has.
      {"HTCH 4 1.5 -1 -0.1 3 1 2 0.5", "HTCH 0 0.0000 0 0.0000 2 1.0000 2 0.0000"},
      {"RING 2 0", "RING 0.0000 0.0000"},
      {"RING -7 0.5", "RING 0.0000 0.5000"},
      {"PARA 2 1 0.5 0 3 99 0 1", "PARA 2 1.0000 0.5000 0.0000 3 1.0000 0.0000 1"},
      {"PARA 2147483647 1 0.5 0 4 1 0.6 2", "PARA 2 1.0000 0.5000 0.0000 3 1.0000 0.0000 0"},
      {"PARA -1 1.1 -0.1 1.1 -1 -0.1 -0.1 -1", "PARA 2 1.0000 0.5000 0.0000 3 1.0000 0.0000 0"},
      {"TRGT 2 -1 3", "TRGT 0 0 0"},
      {"TRGT 0 0 -2", "TRGT 0 0 0"},
      {"PYLD 0 0 0 0 0 -0.5 0 0 0 0", "PYLD 0 0 0.0000 0 0 0.0010 0 0.0 0.0000 0.0000"},
      {"PYLD 0 0 0 0 0 0.001 0 1e240 0 0", "PYLD 0 0 0.0000 0 0 0.0010 0 0.0 0.0000 0.0000"},
      {"PYLD 4 2 2 2 3 1.01 2 -1 1.1 1.1", "PYLD 0 0 0.0000 0 0 0.0010 0 0.0 0.0000 0.0000"},
      {"PYLD 0 0 0 0 -4 0.5 0 6000.1 -0.1 -0.1", "PYLD 0 0 0.0000 0 0 0.5000 0 0.0 0.0000 0.0000"},
      {"BEAC 2 -1 1", "BEAC 0 0 1"},
      {"CVRS 4 -1 0 0 0 3 2", "CVRS 0 0 0 0 0 3 0"},
      {"CVRP 1.1 -0.1 0 0 0 1", "CVRP 0.0000 0.0000 0.0000 0.0000 0.0000 1.0000"},
      {"CABN 2", "CABN 0"},
      // The mate's spin is bounded by its magnitude, 3600 deg/s (62.83185 rad/s): a value beyond it on one axis
      // is not taken, and three that are each within it but not together leave the spin as it was.
      {"MVRT 100 0 -36.3", "MVRT 0.00000 0.00000 -36.30000"},
      {"MVRT 40 40 30", "MVRT 0.00000 0.00000 0.00000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    ::Vessel &v = Load({c.line});
    const std::vector<std::string> saved = Saved(v);
    for (const std::string &l : saved) {
      if (l.compare(0, 4, c.saved, 4) == 0) {
        EXPECT_EQ(l, c.saved);
      }
    }
    EXPECT_EQ(kq2test::CountLines(world_, c.line), 1);
    world_.RequestDelete(v.Handle());
    world_.Step();
  }
  // The ring's arms were set from what was taken, so no animation or port went to a number.
  EXPECT_EQ(kq2test::CountLines(world_, "NaN"), 0);
}

// Both ends of every range are taken, as written: a value rounded up to its decimals at the end of its range
// (the mains' tilt of 30 degrees, 0.5236 rad, the ring's full travel) reads back.
TEST_F(ScenarioState, TheEndsOfEveryRangeAreTaken) {
  const std::vector<std::string> lows = {
      "HTCH 0 0.0000 0 0.0000 0 0.0000 0 0.0000",
      "PARA 0 0.0000 0.0000 0.0000 0 0.0000 0.0000 0",
      "TRGT 0 0 -1",
      "PYLD 0 0 0.0000 0 -3 0.0010 0 0.0 0.0000 0.0000",
      "BEAC 0 0 0",
      "CVRS 0 0 0 0 0 0 0",
      "CVRP 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000",
      "RING 0.0000 0.0000",
      "CABN 0",
      "MVRT -36.27599 -36.27599 -36.27599",
  };
  // About one axis the whole of it is taken.
  const std::vector<std::string> one_axis = [&] {
    std::vector<std::string> lines = lows;
    lines.back() = "MVRT 0.00000 -62.83185 0.00000";
    return lines;
  }();
  const std::vector<std::string> highs = {
      "HTCH 3 1.0000 3 1.0000 2 1.0000 3 0.4332",
      "PARA 2 1.0000 1.0000 1.0000 3 1.0000 0.5236 1",
      "TRGT 1 1 2",
      "PYLD 3 1 1.0000 1 2 1.0000 1 6000.0 1.0000 1.0000",
      "BEAC 1 1 1",
      "CVRS 3 3 3 3 3 3 1",
      "CVRP 1.0000 1.0000 1.0000 1.0000 1.0000 1.0000",
      "RING 1.0000 1.0000",
      "CABN 1",
      "MVRT 36.27599 36.27599 36.27599",
  };
  for (const auto *lines : {&lows, &highs, &one_axis}) {
    ::Vessel &v = Load(*lines, lines == &lows ? "KQ2-low" : lines == &highs ? "KQ2-high" : "KQ2-one-axis");
    EXPECT_EQ(Saved(v), *lines);
  }
  EXPECT_EQ(kq2test::CountLines(world_, "was not taken"), 0);
}

// A value the flight or a test put in a field is written whole, however long its text: the line is not cut
// and nothing is written past it.
TEST_F(ScenarioState, ALongValueIsWrittenWhole) {
  ::Vessel &v = Load({});
  kq2test::Inspect(v).ring_shift() = 1e300;
  kq2test::Inspect(v).nose_cone_pos() = -1e240;
  const std::vector<std::string> saved = Saved(v);
  char shift[400], cone[400];
  std::snprintf(shift, sizeof shift, "%0.4f", 1e300);
  std::snprintf(cone, sizeof cone, "%0.4f", -1e240);
  EXPECT_EQ(saved[0], std::string("HTCH 0 0.0000 0 0.0000 2 1.0000 0 ") + shift);
  EXPECT_EQ(saved[3], std::string("PYLD 0 0 ") + cone + " 0 0 0.0010 0 0.0 0.0000 0.0000");
  EXPECT_EQ(saved[4], "BEAC 0 0 0");
}

TEST_F(ScenarioState, LoadingSetsTheMechanismAnimationsToTheirPositions) {
  ::Vessel &v = Load({"HTCH 2 0.6 1 0.4 1 0.3 2 0.25", "CVRS 2 0 0 0 0 0 1", "CVRP 0.9 0 0 0 0 0.1",
                      "PYLD 2 0 0.7 0 0 0.001 0 0 0 0", "RING 0.5 0.3178"});
  kq2_capsule_inspector c = kq2test::Inspect(v);
  EXPECT_DOUBLE_EQ(Anim(v, c.anim_nose_hatch()), 0.6);
  EXPECT_DOUBLE_EQ(Anim(v, c.anim_trunk_release()), 0.3);
  EXPECT_DOUBLE_EQ(Anim(v, c.anim_ring_arm1()), 0.5);
  EXPECT_DOUBLE_EQ(Anim(v, c.anim_ring_arm2()), 0.3178);
  EXPECT_DOUBLE_EQ(Anim(v, c.anim_side_hatch()), 0.4);
  EXPECT_DOUBLE_EQ(Anim(v, c.anim_nose_cone()), 0.7);
  EXPECT_DOUBLE_EQ(Anim(v, c.anim_ring_shift()), 0.25);
  EXPECT_DOUBLE_EQ(Anim(v, c.anim_cover(0)), 0.9);
  EXPECT_DOUBLE_EQ(Anim(v, c.anim_cover(5)), 0.1);
  EXPECT_DOUBLE_EQ(Anim(v, c.anim_panel_switch()), 1);
}

TEST_F(ScenarioState, AJettisonedTrunkLeavesTheReleaseAnimationAlone) {
  ::Vessel &v = Load({"HTCH 0 0 0 0 0 0.2 0 0", "PYLD 0 0 0 1 0 0.001 0 0 0 0"});
  kq2_capsule_inspector c = kq2test::Inspect(v);
  EXPECT_DOUBLE_EQ(Anim(v, c.anim_trunk_release()), v.Animations().InitialState(c.anim_trunk_release()));
}

// Inflated mains carry the swing; packed or inflating ones the inflation, never both.
TEST_F(ScenarioState, TheMainStateChoosesBetweenSwingAndInflation) {
  for (int state : {0, 1, 2}) {
    SCOPED_TRACE(state);
    char para[96];
    std::snprintf(para, sizeof para, "PARA %d 0.4 0.7 0.2 0 0 0 1", state);
    ::Vessel &v = Load({para, "PYLD 0 0 0 1 0 0.001 0 0 0 0"});
    kq2_capsule_inspector c = kq2test::Inspect(v);
    const UINT inflate = c.anim_main_inflate(), swing_x = c.anim_mains_swing_x();
    const UINT swing_y = c.anim_mains_swing_y();
    if (state == 0) {
      EXPECT_DOUBLE_EQ(Anim(v, inflate), v.Animations().InitialState(inflate));
      EXPECT_DOUBLE_EQ(Anim(v, swing_x), 0.2);
      EXPECT_DOUBLE_EQ(Anim(v, swing_y), 0.7);
    } else {
      EXPECT_DOUBLE_EQ(Anim(v, inflate), 0.4);
      EXPECT_DOUBLE_EQ(Anim(v, swing_x), v.Animations().InitialState(swing_x));
      EXPECT_DOUBLE_EQ(Anim(v, swing_y), v.Animations().InitialState(swing_y));
    }
    world_.RequestDelete(v.Handle());
    world_.Step();
  }
}

// A drogue saved once it was fully out (deployed, inflation 0) is out again after the reload: its animation
// shows it fully inflated from the load on and in the steps after, and its drag element is at full level.
TEST_F(ScenarioState, AReloadedDeployedDrogueShowsItsInflation) {
  ::Vessel &first = Load({"PARA 2 1.0000 0.5000 0.0000 2 0.0500 0.0000 1"});
  for (int i = 0; i < 5; ++i) world_.Step();
  const std::string para = Saved(first)[1];
  ASSERT_EQ(para, "PARA 2 1.0000 0.5000 0.0000 1 0.0000 0.0000 1");
  ::Vessel &v = Load({para}, "KQ2-again");
  const kq2_capsule_inspector c = kq2test::Inspect(v);
  EXPECT_EQ(Anim(v, c.anim_drogue_inflate()), 0.0);
  for (int i = 0; i < 3; ++i) world_.Step();
  EXPECT_EQ(c.descent().drogue_state, DROGUE_DEPLOYED);
  EXPECT_EQ(Anim(v, c.anim_drogue_inflate()), 0.0);
  EXPECT_EQ(c.descent().drogue_drag, 1.0);
}

TEST_F(ScenarioState, LandedHidesTheMainChuteMesh) {
  ::Vessel &v = Load({"PARA 0 0 0.5 0 0 0 0 1", "PYLD 0 1 0 1 0 1 1 0 0 0"});
  EXPECT_EQ(v.Meshes()[kq2test::Inspect(v).mi_capsule() + 1].visibility, MESHVIS_NEVER);
}

TEST_F(ScenarioState, SavedLightsAreSwitchedOnAtLoad) {
  ::Vessel &dark = Load({"BEAC 0 0 0"});
  for (const BEACONLIGHTSPEC *b : dark.Beacons()) EXPECT_FALSE(b->active);
  for (const auto &l : dark.Lights()) EXPECT_FALSE(l->IsActive());
  world_.RequestDelete(dark.Handle());
  world_.Step();

  ::Vessel &lit = Load({"BEAC 1 0 1"});
  for (const BEACONLIGHTSPEC *b : lit.Beacons()) EXPECT_TRUE(b->active);
  ASSERT_EQ(lit.Lights().size(), 2u);
  EXPECT_FALSE(lit.Lights()[0]->IsActive());
  EXPECT_TRUE(lit.Lights()[1]->IsActive());
}

}  // namespace
