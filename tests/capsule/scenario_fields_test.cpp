// The capsule's scenario lines value by value: every number of every line goes into its own field and comes
// back out at its own place, so that two values swapped in both the reading and the writing still fail. Also
// what the capsule's block holds besides its own lines, and the loaded hull stage on the first visual.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "sim/visual/mesh.h"
#include "tests/capsule/capsule_test_support.h"

namespace {

using kq2test::Inspect;
using Getter = std::function<double(kq2_capsule_inspector &)>;

// Loads a capsule once for each value in a table of scenario lines, with that value changed and
// its neighbours at their fallbacks, then compares the fields and the saved line with what was put
// in. Lines() supplies the table, Distinct picks the changed value, LineText builds the line and
// Text gives each number the decimals the save must use. The enumerators index the format array in
// Text, so both have to keep the same order. The loads share one world and one vessel name, which
// is why each capsule is removed before the next is made.
enum Format { kInt, kPos, kBallast, kSpin };  // "%d", "%0.4f", "%0.1f", "%0.5f"

// One number of a line. Its position in the line is its position in the vector, and field serves
// only the failure messages.
struct Value {
  const char *field;
  Format format;
  double fallback;  // the value when the line is absent
  // Reads the field from whichever capsule's inspector it is given; as nothing is captured, the
  // same table serves each newly loaded capsule.
  Getter get;
};

struct ScenarioLine {
  const char *key;
  std::vector<Value> values;
};

// Brings int and flag fields to double, so that all getters share one type. A double holds any
// 32-bit int exactly, so the comparisons lose nothing.
double I(int v) { return v; }

// The ten lines in the order they are written, each value with the field it belongs to.
const std::vector<ScenarioLine> &Lines() {
  using C = kq2_capsule_inspector;
  // Built on the first call and kept, so the reference returned stays valid for the whole run. The
  // order of the values is the contract under test: moving an entry changes which place in the
  // text is tied to which field.
  static const std::vector<ScenarioLine> lines = {
      {"HTCH",
       {{"nose_hatch_state", kInt, 0, [](C &c) { return I(c.nose_hatch_state()); }},
        {"nose_hatch_pos", kPos, 0, [](C &c) { return c.nose_hatch_pos(); }},
        {"side_hatch_state", kInt, 0, [](C &c) { return I(c.side_hatch_state()); }},
        {"side_hatch_pos", kPos, 0, [](C &c) { return c.side_hatch_pos(); }},
        {"trunk_release_state", kInt, 2, [](C &c) { return I(c.descent().trunk_release_state); }},
        {"trunk_release_pos", kPos, 1, [](C &c) { return c.descent().trunk_release_pos; }},
        {"ring_state", kInt, 0, [](C &c) { return I(c.ring_state()); }},
        {"ring_shift", kPos, 0, [](C &c) { return c.ring_shift(); }}}},
      {"PARA",
       {{"main_state", kInt, 2, [](C &c) { return I(c.descent().main_state); }},
        {"main_pos", kPos, 1, [](C &c) { return c.descent().main_pos; }},
        {"mains_swing_y", kPos, 0.5, [](C &c) { return c.descent().mains_swing_y; }},
        {"mains_swing_x", kPos, 0, [](C &c) { return c.descent().mains_swing_x; }},
        {"drogue_state", kInt, 3, [](C &c) { return I(c.descent().drogue_state); }},
        {"drogue_pos", kPos, 1, [](C &c) { return c.descent().drogue_pos; }},
        {"mains_tilt", kPos, 0, [](C &c) { return c.descent().mains_tilt; }},
        {"chutes_armed", kInt, 0, [](C &c) { return I(c.descent().chutes_armed); }}}},
      {"TRGT",
       {{"rcs_reentry_mode", kInt, 0, [](C &c) { return I(c.descent().rcs_reentry_mode); }},
        {"c_key_flag", kInt, 0, [](C &c) { return I(c.c_key_flag()); }},
        {"abort_state", kInt, 0, [](C &c) { return I(c.abort_state()); }}}},
      {"PYLD",
       {{"nose_cone_state", kInt, 0, [](C &c) { return I(c.nose_cone_state()); }},
        {"drogue_cover_gone", kInt, 0, [](C &c) { return I(c.drogue_cover_gone()); }},
        {"nose_cone_pos", kPos, 0, [](C &c) { return c.nose_cone_pos(); }},
        {"trunk_jettisoned", kInt, 0, [](C &c) { return I(c.descent().trunk_jettisoned); }},
        {"hull_tex_stage", kInt, 0, [](C &c) { return I(c.crew().hull_tex_stage); }},
        {"main_area_factor", kPos, 0.001, [](C &c) { return c.descent().main_area_factor; }},
        {"landed", kInt, 0, [](C &c) { return I(c.descent().landed); }},
        {"ballast_mass", kBallast, 0, [](C &c) { return c.descent().ballast_mass; }},
        {"splash_time", kPos, 0, [](C &c) { return c.descent().splash_time; }},
        {"glow_level", kPos, 0, [](C &c) { return c.crew().glow_level; }}}},
      {"BEAC",
       {{"nav_beacons_on", kInt, 0, [](C &c) { return I(c.crew().nav_beacons_on); }},
        {"fwd_light1_on", kInt, 0, [](C &c) { return I(c.crew().fwd_light1_on); }},
        {"fwd_light2_on", kInt, 0, [](C &c) { return I(c.crew().fwd_light2_on); }}}},
      {"CVRS",
       {{"cover_state[0]", kInt, 0, [](C &c) { return I(c.cover_state(0)); }},
        {"cover_state[1]", kInt, 0, [](C &c) { return I(c.cover_state(1)); }},
        {"cover_state[2]", kInt, 0, [](C &c) { return I(c.cover_state(2)); }},
        {"cover_state[3]", kInt, 0, [](C &c) { return I(c.cover_state(3)); }},
        {"cover_state[4]", kInt, 0, [](C &c) { return I(c.cover_state(4)); }},
        {"cover_state[5]", kInt, 0, [](C &c) { return I(c.cover_state(5)); }},
        {"panel_switch", kInt, 0, [](C &c) { return I(c.panel_switch()); }}}},
      {"CVRP",
       {{"cover_pos[0]", kPos, 0, [](C &c) { return c.cover_pos(0); }},
        {"cover_pos[1]", kPos, 0, [](C &c) { return c.cover_pos(1); }},
        {"cover_pos[2]", kPos, 0, [](C &c) { return c.cover_pos(2); }},
        {"cover_pos[3]", kPos, 0, [](C &c) { return c.cover_pos(3); }},
        {"cover_pos[4]", kPos, 0, [](C &c) { return c.cover_pos(4); }},
        {"cover_pos[5]", kPos, 0, [](C &c) { return c.cover_pos(5); }}}},
      {"RING",
       {{"ring_pos", kPos, 0, [](C &c) { return c.ring_pos(); }},
        {"ring_arm2_pos", kPos, 0, [](C &c) { return c.ring_arm2_pos(); }}}},
      {"CABN", {{"cabin_night", kInt, 0, [](C &c) { return I(c.crew().cabin_night); }}}},
      {"MVRT",
       {{"mate_angvel.x", kSpin, 0, [](C &c) { return c.mate_angvel().x; }},
        {"mate_angvel.y", kSpin, 0, [](C &c) { return c.mate_angvel().y; }},
        {"mate_angvel.z", kSpin, 0, [](C &c) { return c.mate_angvel().z; }}}},
  };
  return lines;
}

std::string Text(Format f, double v) {
  // Indexed by Format. Whole numbers use %.0f because the value arrives as a double, which %d
  // cannot take.
  const char *const formats[] = {"%.0f", "%0.4f", "%0.1f", "%0.5f"};
  char buf[32];
  std::snprintf(buf, sizeof buf, formats[f], v);
  return buf;
}

// The line with every value at its fallback except value `changed`, which gets `value`.
std::string LineText(const ScenarioLine &line, size_t changed, double value) {
  // Single spaces and no trailing one, since the result is also compared with the saved line
  // character by character. For RING with value 1 changed to 0.1123 it gives "RING 0.0000 0.1123".
  std::string out = line.key;
  for (size_t i = 0; i < line.values.size(); ++i) {
    const Value &v = line.values[i];
    out += " " + Text(v.format, i == changed ? value : v.fallback);
  }
  return out;
}

// A value unlike the fallback and unlike any other value of its line.
double Distinct(const Value &v, size_t i) {
  switch (v.format) {
    case kInt:
      // Stays within the states a field accepts: 0 becomes 1, the mains' 2 becomes 1 and the
      // drogue's 3 becomes 2.
      return v.fallback == 0 ? 1 : v.fallback - 1;
    case kPos:
      // Value 0 gets 0.0623 and value 7, the ring shift, 0.4123. The 0.05 steps keep neighbours
      // apart, and the last digits use all four decimals, so a lost decimal shows.
      return 0.05 * static_cast<double>(i + 1) + 0.0123;  // within every position's range, the ring's 0.43 m
    case kBallast:
      return 42.5;
    case kSpin:
      // Ends in the fifth decimal, for example 0.03123 for z, so a save with only four would
      // differ.
      return 0.01 * static_cast<double>(i + 1) + 0.00123;
  }
  // Not reached by the four enumerators; it gives the function a return value on its remaining
  // path.
  return 0;
}

class ScenarioFields : public ::testing::Test {
 protected:
  ScenarioFields() : world_(kq2test::Config(root_.path())) {}

  ::Vessel &Load(const std::vector<std::string> &own) {
    std::vector<std::string> lines = {"STATUS Orbiting Earth", "RPOS 6771010 0 0", "RVEL 0 0 7672.593"};
    lines.insert(lines.end(), own.begin(), own.end());
    ::Vessel *v = world_.Find(world_.CreateVesselFromScenario("KQ2", kq2test::kCapsuleClass, lines));
    // The function returns a reference, so it cannot use an ASSERT or hand back null. Googletest
    // reports the exception as a failure of the running test.
    if (!v) throw std::runtime_error("capsule not created");
    return *v;
  }
  // The capsule's block as the World saves it, without its indentation.
  std::vector<std::string> SavedBlock() {
    // The whole world is saved and the block cut out by name, so the name here must be the one
    // Load uses.
    world_.SaveScenario(root_.path() / "Scenarios/fields.scn");
    std::ifstream in(root_.path() / "Scenarios/fields.scn");
    return kq2test::VesselBlock(std::string(std::istreambuf_iterator<char>(in), {}), "KQ2");
  }
  std::string SavedLine(const char *key) {
    for (const std::string &l : SavedBlock()) {
      // Matching the key together with its space, at the start of the line, keeps a longer word
      // with the same beginning from being taken. If nothing matches, the empty result fails the
      // caller's comparison.
      if (l.rfind(std::string(key) + " ", 0) == 0) return l;
    }
    return "";
  }
  void Remove(::Vessel &v) {
    world_.RequestDelete(v.Handle());
    // The deletion is a request, so the world is stepped once before the next Load uses the name
    // again.
    world_.Step();
  }

  // Declared before world_ because members are built in this order and the world's configuration
  // uses the path. In reverse order, the path would be read from an object not yet constructed.
  kq2test::ScratchRoot root_;
  sim::World world_;
};

TEST_F(ScenarioFields, EveryValueGoesIntoItsFieldAndBackToItsPlace) {
  for (const ScenarioLine &line : Lines()) {
    for (size_t i = 0; i < line.values.size(); ++i) {
      const Value &v = line.values[i];
      SCOPED_TRACE(std::string(line.key) + " value " + std::to_string(i + 1) + ", " + v.field);
      const double value = Distinct(v, i);
      const std::string text = LineText(line, i, value);
      ::Vessel &capsule = Load({text});
      kq2_capsule_inspector c = Inspect(capsule);
      // The expected number passes through the same text as the scenario line, so both sides carry
      // the same rounding. No step runs between the load and this check, so the field still holds
      // what was read.
      EXPECT_DOUBLE_EQ(v.get(c), std::atof(Text(v.format, value).c_str()));
      for (size_t k = 0; k < line.values.size(); ++k) {
        if (k == i) continue;
        // The neighbours have to stay at their fallbacks, which catches a value that is also
        // written into a second field.
        EXPECT_DOUBLE_EQ(line.values[k].get(c), line.values[k].fallback) << line.values[k].field;
      }
      EXPECT_EQ(SavedLine(line.key), text);
      Remove(capsule);
    }
  }
}

// The simulator's own lines come first, the two NAV radios of a focusable vessel among them.
TEST_F(ScenarioFields, TheStandardLinesWithTheNavRadiosPrecedeTheCapsulesOwn) {
  Load({});
  const std::vector<std::string> block = SavedBlock();
  // The block's size stands for "not found", and the ASSERTs below rule it out before either index
  // is used.
  size_t navfreq = block.size(), htch = block.size();
  for (size_t i = 0; i < block.size(); ++i) {
    if (block[i].rfind("NAVFREQ", 0) == 0) navfreq = i;
    if (block[i].rfind("HTCH", 0) == 0) htch = i;
  }
  ASSERT_LT(navfreq, block.size());
  EXPECT_EQ(block[navfreq], "NAVFREQ 0 0");
  ASSERT_LT(htch, block.size());
  EXPECT_LT(navfreq, htch);
  EXPECT_EQ(block.back().rfind("MVRT", 0), 0u) << block.back();
  // With MVRT last and HTCH ten lines from the end, no further line can stand among or after the
  // capsule's own without failing. For a block of 25 lines, HTCH would be at index 15.
  EXPECT_EQ(block.size() - htch, 10u) << "the ten lines close the block";
}

// A charred hull saved in flight is on the templates from the load, so the first visual shows it.
TEST_F(ScenarioFields, ALoadedHullStageIsOnTheFirstVisual) {
  ::Vessel &v = Load({"PYLD 0 0 0.0000 1 2 0.0010 0 0.0 0.0000 0.0000"});
  kq2_capsule_inspector c = Inspect(v);
  // The visual is created after the load and without a step in between, so the textures checked
  // below cannot come from a later update.
  ASSERT_TRUE(world_.CreateVisual(v.Handle()));
  const sim::Mesh &hull = *reinterpret_cast<sim::Mesh *>(c.crew().devmesh_capsule);
  const std::vector<SURFHANDLE> tex = c.textures();  // capsule char, heat-shield char, ...
  // Slots 0 and 7 share the capsule texture and slot 3 has the heat shield's. at() throws if the
  // mesh has fewer slots, which fails the test instead of reading past the end.
  EXPECT_EQ(hull.textures.at(0), tex[0]);
  EXPECT_EQ(hull.textures.at(7), tex[0]);
  EXPECT_EQ(hull.textures.at(3), tex[1]);
  // The stage was the fifth number of the PYLD line; creating the visual must leave it at 2.
  EXPECT_EQ(c.crew().hull_tex_stage, 2);
}

}  // namespace
