// Propulsion and exhaust: the tank, the thrusters and their groups, the flames and the particle streams, and
// the two rules that run every step (main engines held by the nose cone, contrails following their groups).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/platform/platform.h"
#include "tests/capsule/capsule_test_support.h"

namespace {

using kq2test::Inspect;
using kq2test::NewCapsule;

// Each test starts from its own world with one capsule and compares the propulsion setup with
// tables of expected values. List indices tie the checks together: thrusters 0 to 23 steer, 24 to
// 27 are the main engines and 28 to 35 the abort engines; the flame table names thrusters by
// index, and the first 44 streams are checked against the flames of the same index. A change in
// creation order therefore fails here even if the parts are the same. The last tests set group
// levels or the cone state through the vessel, step the world and then read the levels back, in
// that order.
constexpr double kTol = 1e-12;
// Rounding to four decimals moves a component by up to 0.00005, so 1e-4 leaves room for it while
// still catching a wrong third decimal.
constexpr double kDirTol = 1e-4;  // the expected directions are given to four decimals

// The tolerance applies to each component by itself, not to the distance between the vectors. The
// checks are EXPECTs, so all three components are reported and the caller goes on.
void ExpectVector(const VECTOR3 &actual, const VECTOR3 &expected, double tol, const std::string &what) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

// Googletest builds a new fixture object for each test, so levels, cone states and deleted groups
// do not carry over from one test to the next. v_ refers to a vessel living in world_ and is not
// deleted here.
class Propulsion : public ::testing::Test {
 protected:
  // The world is built here and not in a constructor because client() is virtual: a call from the
  // base constructor would not reach the override in PropulsionWithClient.
  void SetUp() override {
    world_ = std::make_unique<sim::World>(kq2test::Config(KQ2_ROOT_DIR, client()));
    v_ = &NewCapsule(*world_);
  }
  virtual bool client() const { return false; }

  // Turns a thruster pointer into its place in the vessel's list, the number by which the tables
  // below refer to it.
  int ThrusterIndex(const sim::Thruster *t) const { return v_->Thrusters().IndexOf(t); }
  std::string TextureName(SURFHANDLE h) const {
    const sim::Texture *tex = world_->platform().meshes().FindTexture(h);
    // A handle with no texture behind it gives an empty name, so a missing texture shows up as a
    // failed name comparison and not as a null dereference.
    return tex ? tex->name : "";
  }

  std::unique_ptr<sim::World> world_;
  ::Vessel *v_ = nullptr;
};

// --- Tank and thrusters -----------------------------------------------------------------------------------

TEST_F(Propulsion, OneFullTankFeedsEveryThruster) {
  // An ASSERT, because the next line takes element 0 and the thruster loop compares against that
  // tank.
  ASSERT_EQ(v_->Tanks().Count(), 1u);
  const sim::Tank *tank = v_->Tanks().At(0);
  EXPECT_EQ(tank->max_mass, 1300.0);
  EXPECT_EQ(tank->mass, 1300.0);
  EXPECT_EQ(tank->efficiency, 1.0);

  ASSERT_EQ(v_->Thrusters().Count(), 36u);
  for (size_t i = 0; i < 36; ++i) {
    const sim::Thruster *t = v_->Thrusters().At(i);
    EXPECT_EQ(t->tank, tank) << i;
    // Indices 0 to 27 are the small thrusters and 28 to 35 the abort engines, so the index alone
    // decides which thrust is expected.
    EXPECT_EQ(t->max_thrust, i < 28 ? 400.0 : 70000.0) << i;
    EXPECT_EQ(t->isp, 3137.0) << i;
    EXPECT_EQ(t->isp_ref, 0.0) << i;
    EXPECT_EQ(t->p_ref, 101400.0) << i;
  }
  // The abort engines push exactly along +z, although their flames lean outward (see nozzle kinds
  // A and B in FlameDirection). Thrust direction and flame direction are separate settings and are
  // checked separately.
  for (size_t i = 28; i < 36; ++i) ExpectVector(v_->Thrusters().At(i)->dir, _V(0, 0, 1), kTol, "abort engine");
}

// Each group must give a pure rotation or a pure translation in its own sense. Torque of a force F at r is
// cross(F, r); +x pitches up, +y yaws left, +z banks right.
TEST_F(Propulsion, EveryGroupGivesItsOwnPureRotationOrTranslation) {
  struct GroupCase {
    THGROUP_TYPE type;
    size_t members;
    VECTOR3 force;   // unit direction of the net force, or zero
    VECTOR3 torque;  // unit direction of the net torque, or zero
  };
  const VECTOR3 o = _V(0, 0, 0);
  const GroupCase cases[] = {
      {THGROUP_ATT_PITCHUP, 2, o, _V(1, 0, 0)},   {THGROUP_ATT_PITCHDOWN, 2, o, _V(-1, 0, 0)},
      {THGROUP_ATT_YAWLEFT, 2, o, _V(0, 1, 0)},   {THGROUP_ATT_YAWRIGHT, 2, o, _V(0, -1, 0)},
      {THGROUP_ATT_BANKRIGHT, 2, o, _V(0, 0, 1)}, {THGROUP_ATT_BANKLEFT, 2, o, _V(0, 0, -1)},
      {THGROUP_ATT_FORWARD, 2, _V(0, 0, 1), o},   {THGROUP_ATT_BACK, 2, _V(0, 0, -1), o},
      {THGROUP_ATT_UP, 2, _V(0, 1, 0), o},        {THGROUP_ATT_DOWN, 2, _V(0, -1, 0), o},
      {THGROUP_ATT_RIGHT, 2, _V(1, 0, 0), o},     {THGROUP_ATT_LEFT, 2, _V(-1, 0, 0), o},
      {THGROUP_MAIN, 4, _V(0, 0, -1), o},         {THGROUP_HOVER, 8, _V(0, 0, 1), o},
  };
  // Twelve attitude groups, the main group and the hover group make 14.
  EXPECT_EQ(v_->Groups().Count(), 14u);
  // Counts, per thruster 0 to 27, the groups it belongs to. Twelve groups of 2 and one of 4 fill
  // 28 places, which is one for each of these thrusters.
  std::vector<int> membership(28, 0);
  for (const GroupCase &gc : cases) {
    const sim::ThrusterGroup *g = v_->GroupOfType(gc.type);
    ASSERT_NE(g, nullptr) << gc.type;
    ASSERT_EQ(g->members.size(), gc.members) << gc.type;
    VECTOR3 force = o, torque = o;
    for (const sim::Thruster *t : g->members) {
      // Full thrust from the setup, not the current level, so no group has to be fired for this
      // check.
      const VECTOR3 f = t->dir * t->max_thrust;
      force += f;
      // The operand order matches the simulator's left-handed axes: a force along +y at a point on
      // +z gives cross(F, r) along +x, which is nose up. Swapping the operands would turn the sign
      // of each expected torque.
      torque += crossp(f, t->pos);
      const int i = ThrusterIndex(t);
      // The eight hover members have indices from 28 up and would lie outside the vector.
      if (i < 28) ++membership[i];
    }
    const double fmag = length(force), tmag = length(torque);
    // Dividing by the magnitude lets 2 x 400 and 8 x 70000 be compared with the same unit vectors.
    // Where zero is expected the members have to cancel exactly, since any remainder, however
    // small, would be scaled up to length 1.
    ExpectVector(fmag > 0 ? force / fmag : force, gc.force, kTol, "force of group " + std::to_string(gc.type));
    ExpectVector(tmag > 0 ? torque / tmag : torque, gc.torque, kTol, "torque of group " + std::to_string(gc.type));
  }
  // A count of 0 would be a thruster that no group fires, a count of 2 one that fires for two
  // commands.
  for (int i = 0; i < 28; ++i) EXPECT_EQ(membership[i], 1) << "reaction-control thruster " << i;
}

// --- Flames -----------------------------------------------------------------------------------------------

// The reaction-control thruster's group, per thruster; then the nose thrusters of the main engine.
// clang-format off
const THGROUP_TYPE kGroupOfThruster[28] = {
    THGROUP_ATT_PITCHDOWN, THGROUP_ATT_PITCHUP,  THGROUP_ATT_PITCHUP,   THGROUP_ATT_PITCHDOWN,
    THGROUP_ATT_BANKRIGHT, THGROUP_ATT_BANKLEFT, THGROUP_ATT_BANKLEFT,  THGROUP_ATT_BANKRIGHT,
    THGROUP_ATT_YAWLEFT,   THGROUP_ATT_YAWRIGHT, THGROUP_ATT_YAWRIGHT,  THGROUP_ATT_YAWLEFT,
    THGROUP_ATT_UP,        THGROUP_ATT_DOWN,     THGROUP_ATT_UP,        THGROUP_ATT_DOWN,
    THGROUP_ATT_FORWARD,   THGROUP_ATT_BACK,     THGROUP_ATT_FORWARD,   THGROUP_ATT_BACK,
    THGROUP_ATT_RIGHT,     THGROUP_ATT_LEFT,     THGROUP_ATT_RIGHT,     THGROUP_ATT_LEFT,
    THGROUP_MAIN,          THGROUP_MAIN,         THGROUP_MAIN,          THGROUP_MAIN};
// clang-format on

struct FlameRow {
  // Twenty of the 24 attitude thrusters carry two flames each. Thrusters 4, 5, 10 and 11 have
  // none; their groups show through their partners 7, 6, 9 and 8.
  int thruster;  // 0..27 reaction control, 28..35 abort engines
  char nozzle;   // f fore, a aft, s side, n nose, A abort-a, B abort-b
  // Besides being the expected position, the signs of x and y select the quadrant into which
  // FlameDirection mirrors the direction.
  VECTOR3 pos;
};

// The 52 flames in creation order.
const FlameRow kFlames[52] = {
    {2, 'f', {{0.9, 1.37, 1.096}}},       {2, 'f', {{-0.9, 1.37, 1.096}}},     {1, 'a', {{1.086, -1.37, 0.641}}},
    {1, 'a', {{-1.086, -1.37, 0.641}}},   {0, 'f', {{0.9, -1.37, 1.096}}},     {0, 'f', {{-0.9, -1.37, 1.096}}},
    {3, 'a', {{1.086, 1.37, 0.641}}},     {3, 'a', {{-1.086, 1.37, 0.641}}},   {9, 'f', {{0.9, 1.37, 1.096}}},
    {9, 'f', {{0.9, -1.37, 1.096}}},      {8, 'f', {{-0.9, 1.37, 1.096}}},     {8, 'f', {{-0.9, -1.37, 1.096}}},
    {7, 's', {{-0.85, 1.47, 0.85}}},      {7, 's', {{0.85, -1.47, 0.85}}},     {6, 's', {{0.85, 1.47, 0.85}}},
    {6, 's', {{-0.85, -1.47, 0.85}}},     {16, 'a', {{1.086, -1.37, 0.641}}},  {16, 'a', {{-1.086, -1.37, 0.641}}},
    {18, 'a', {{1.086, 1.37, 0.641}}},    {18, 'a', {{-1.086, 1.37, 0.641}}},  {17, 's', {{0.85, 1.47, 0.85}}},
    {17, 's', {{-0.85, -1.47, 0.85}}},    {19, 's', {{-0.85, 1.47, 0.85}}},    {19, 's', {{0.85, -1.47, 0.85}}},
    {12, 'f', {{0.9, -1.37, 1.096}}},     {12, 'f', {{-0.9, -1.37, 1.096}}},   {14, 'a', {{1.086, -1.37, 0.641}}},
    {14, 'a', {{-1.086, -1.37, 0.641}}},  {13, 'f', {{0.9, 1.37, 1.096}}},     {13, 'f', {{-0.9, 1.37, 1.096}}},
    {15, 'a', {{1.086, 1.37, 0.641}}},    {15, 'a', {{-1.086, 1.37, 0.641}}},  {20, 's', {{-0.85, 1.47, 0.85}}},
    {20, 's', {{-0.85, -1.47, 0.85}}},    {22, 'a', {{-1.086, 1.37, 0.641}}},  {22, 'a', {{-1.086, -1.37, 0.641}}},
    {21, 's', {{0.85, 1.47, 0.85}}},      {21, 's', {{0.85, -1.47, 0.85}}},    {23, 'a', {{1.086, 1.37, 0.641}}},
    {23, 'a', {{1.086, -1.37, 0.641}}},   {24, 'n', {{0.67, 0.38, 3.23}}},     {25, 'n', {{-0.67, 0.38, 3.23}}},
    {26, 'n', {{0.67, -0.38, 3.23}}},     {27, 'n', {{-0.67, -0.38, 3.23}}},   {28, 'A', {{1.489, 1.002, 0.891}}},
    {29, 'A', {{1.489, -1.002, 0.891}}},  {30, 'A', {{-1.489, 1.002, 0.891}}}, {31, 'A', {{-1.489, -1.002, 0.891}}},
    {32, 'B', {{1.609, 0.788, 0.892}}},   {33, 'B', {{1.609, -0.788, 0.892}}}, {34, 'B', {{-1.609, 0.788, 0.892}}},
    {35, 'B', {{-1.609, -0.788, 0.892}}},
};

// Direction of a flame from its nozzle kind, mirrored into the nozzle's quadrant.
VECTOR3 FlameDirection(const FlameRow &row) {
  VECTOR3 d;
  // The vectors below hold for a nozzle at positive x and positive y; the other three quadrants
  // follow from the return statement at the end.
  switch (row.nozzle) {
    case 'f':
      d = _V(-0.6113, 0.5983, 0.5181);
      break;
    case 'a':
      d = _V(0.4082, 0.4082, -0.8165);
      break;
    case 's':
      d = _V(0.7900, -0.1580, 0.5925);
      break;
    case 'A':
      d = _V(0.3596, 0.2425, -0.9011);
      break;
    case 'B':
      d = _V(0.3964, 0.1761, -0.9010);
      break;
    default:
      // The nose nozzles fire straight along +z, against the -z force of the main group, and have
      // nothing to mirror, so they leave before the sign step.
      return _V(0, 0, 1);
  }
  // Each of x and y keeps its sign on the positive side and flips on the negative one. For kind f
  // at (-0.9, 1.37), -0.6113 * -0.9 is positive, so x becomes +0.6113, while y stays +0.5983. No
  // flame in the table has x or y at zero, so the sign is always defined by the position; z is
  // never mirrored.
  return _V(std::copysign(d.x, d.x * row.pos.x), std::copysign(d.y, d.y * row.pos.y), d.z);
}

TEST_F(Propulsion, FlamesSitAtTheirNozzlesAndPointOutOfThem) {
  // 40 attitude flames, 4 at the nose and 8 for the abort engines. The loop indexes up to 51, so a
  // wrong count has to end the test here.
  ASSERT_EQ(v_->Exhausts().Count(), 52u);
  for (int i = 0; i < 52; ++i) {
    const sim::ExhaustFlame *f = v_->Exhausts().At(i);
    const FlameRow &row = kFlames[i];
    const bool abort = row.thruster >= 28;
    // Messages count flames from 1, while the table and the vessel's list count from 0.
    const std::string what = "flame " + std::to_string(i + 1);
    EXPECT_EQ(ThrusterIndex(f->thruster), row.thruster) << what;
    ExpectVector(f->Position(), row.pos, kTol, what);
    ExpectVector(f->Direction(), FlameDirection(row), kDirTol, what);
    // The expected vectors are rounded and cannot prove unit length to better than about 1e-4, so
    // the length is checked on the flame itself with the tight tolerance.
    EXPECT_NEAR(length(f->Direction()), 1.0, kTol) << what;
    EXPECT_EQ(f->lsize, abort ? 10.0 : 4.0) << what;
    EXPECT_EQ(f->wsize, abort ? 0.5 : 0.15) << what;
    EXPECT_EQ(TextureName(f->tex), abort ? "exhaust2" : "KQ2/Aurelon_atrcs") << what;
  }
}

// --- Streams ----------------------------------------------------------------------------------------------

void ExpectContrailSpec(const PARTICLESTREAMSPEC &s, double lifetime, const std::string &what) {
  // The texture is not compared here; the caller does that, because its handle exists only at run
  // time.
  EXPECT_EQ(s.flags, 0u) << what;
  EXPECT_EQ(s.srcsize, 0.02) << what;
  EXPECT_EQ(s.srcrate, 20.0) << what;
  EXPECT_EQ(s.v0, 10.0) << what;
  EXPECT_EQ(s.srcspread, 0.01) << what;
  EXPECT_EQ(s.lifetime, lifetime) << what;
  EXPECT_EQ(s.growthrate, 6.0) << what;
  EXPECT_EQ(s.atmslowdown, 2.0) << what;
  EXPECT_EQ(s.ltype, PARTICLESTREAMSPEC::EMISSIVE) << what;
  EXPECT_EQ(s.levelmap, PARTICLESTREAMSPEC::LVL_SQRT) << what;
  EXPECT_EQ(s.lmin, 0.0) << what;
  EXPECT_EQ(s.lmax, 1.0) << what;
  EXPECT_EQ(s.atmsmap, PARTICLESTREAMSPEC::ATM_FLAT) << what;
  EXPECT_EQ(s.amin, 1.0) << what;
  EXPECT_EQ(s.amax, 1.0) << what;
}

// SetUp asks client() while building the world, so this one override is enough to repeat a test
// with a graphics client configured.
class PropulsionWithClient : public Propulsion {
  bool client() const override { return true; }
};

// An ASSERT needs a function returning void and leaves only that function. Both tests call this as
// their single statement, so nothing runs on after a failed count.
void ExpectStreams(::Vessel &v, sim::World &world, double contrail_lifetime) {
  const auto &streams = v.Streams();
  ASSERT_EQ(streams.Count(), 46u);
  // The name is looked up once, on stream 0. The loop then compares the other handles with this
  // one, which also proves that the contrails share one texture.
  const sim::Texture *contrail = world.platform().meshes().FindTexture(streams.At(0)->spec.tex);
  ASSERT_NE(contrail, nullptr);
  EXPECT_EQ(contrail->name, "Contrail1");

  // One contrail at each of the first 40 flames, then one exhaust stream per nose thruster.
  for (int i = 0; i < 44; ++i) {
    const sim::ParticleStream *s = streams.At(i);
    // Stream and flame have the same index up to 43. From 44 on the pairing ends: flames 44 to 51
    // belong to the abort engines, which have no stream, while streams 44 and 45 are the splash
    // and the reentry.
    const sim::ExhaustFlame *flame = v.Exhausts().At(i);
    const std::string what = "stream " + std::to_string(i + 1);
    ExpectContrailSpec(s->spec, contrail_lifetime, what);
    EXPECT_EQ(s->spec.tex, streams.At(0)->spec.tex) << what;
    ExpectVector(s->Position(), flame->Position(), kTol, what);
    if (i < 40) {
      // The attitude contrails take their level through a reference, whereas the four nose streams
      // below are bound to the thruster of their flame. Attaching a contrail to a thruster instead
      // would fail here.
      EXPECT_NE(s->level_ref, nullptr) << what;
      ExpectVector(s->Direction(), flame->Direction(), kTol, what);
    } else {
      EXPECT_EQ(s->thruster, flame->thruster) << what;
    }
  }

  const PARTICLESTREAMSPEC &splash = streams.At(44)->spec;
  ExpectVector(streams.At(44)->Position(), _V(0, 0, 0), kTol, "splash");
  ExpectVector(streams.At(44)->Direction(), _V(0, 0, -1), kTol, "splash");
  EXPECT_EQ(splash.srcsize, 1.0);
  EXPECT_EQ(splash.srcrate, 400.0);
  EXPECT_EQ(splash.v0, 20.0);
  EXPECT_EQ(splash.srcspread, 3.0);
  EXPECT_EQ(splash.lifetime, 0.5);
  EXPECT_EQ(splash.growthrate, 3.0);
  EXPECT_EQ(splash.atmslowdown, 10.0);
  EXPECT_EQ(splash.ltype, PARTICLESTREAMSPEC::EMISSIVE);
  EXPECT_EQ(splash.levelmap, PARTICLESTREAMSPEC::LVL_SQRT);
  EXPECT_EQ(splash.lmin, 0.5);
  EXPECT_EQ(splash.lmax, 0.5);
  EXPECT_EQ(splash.atmsmap, PARTICLESTREAMSPEC::ATM_PLOG);
  EXPECT_EQ(splash.amin, 7e-8);
  EXPECT_EQ(splash.amax, 1.0);
  EXPECT_EQ(splash.tex, nullptr);
  // Nothing in this check has raised the level, so the splash must be silent on a new capsule; the
  // same goes for the reentry stream further down.
  EXPECT_EQ(streams.At(44)->Level(), 0.0);

  const PARTICLESTREAMSPEC &reentry = streams.At(45)->spec;
  ExpectVector(streams.At(45)->Position(), _V(0, 0, 0), kTol, "reentry");
  ExpectVector(streams.At(45)->Direction(), _V(0, 0, -1), kTol, "reentry");
  EXPECT_EQ(reentry.srcsize, 3.0);
  EXPECT_EQ(reentry.srcrate, 40.0);
  EXPECT_EQ(reentry.v0, 1.0);
  EXPECT_EQ(reentry.srcspread, 0.008);
  EXPECT_EQ(reentry.lifetime, 0.2);
  EXPECT_EQ(reentry.growthrate, 2.0);
  EXPECT_EQ(reentry.atmslowdown, 10.0);
  EXPECT_EQ(reentry.ltype, PARTICLESTREAMSPEC::EMISSIVE);
  EXPECT_EQ(reentry.levelmap, PARTICLESTREAMSPEC::LVL_LIN);
  EXPECT_EQ(reentry.lmin, 0.0);
  EXPECT_EQ(reentry.lmax, 1.0);
  EXPECT_EQ(reentry.atmsmap, PARTICLESTREAMSPEC::ATM_FLAT);
  EXPECT_EQ(reentry.amin, 0.7);
  EXPECT_EQ(reentry.amax, 1.0);
  // The reentry stream has a texture of its own, so its handle is resolved separately from the
  // contrails'.
  const sim::Texture *glow = world.platform().meshes().FindTexture(reentry.tex);
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->name, "KQ2/reentry_contrail");
  EXPECT_EQ(streams.At(45)->Level(), 0.0);
}

TEST_F(Propulsion, StreamsWithoutAGraphicsClient) { ExpectStreams(*v_, *world_, 0.07); }

// Only the contrail lifetime depends on the client.
TEST_F(PropulsionWithClient, StreamsWithAGraphicsClient) { ExpectStreams(*v_, *world_, 0.11); }

// --- Every step -------------------------------------------------------------------------------------------

TEST_F(Propulsion, ContrailsShowTheLevelsOfTheirGroupsAfterAStep) {
  // A first step with no group commanded gives the baseline: the levels found later come from the
  // settings below and not from the start.
  world_->Step();
  for (int i = 0; i < 40; ++i) EXPECT_EQ(v_->Streams().At(i)->Level(), 0.0) << "stream " << i + 1;

  const THGROUP_TYPE attitude[12] = {THGROUP_ATT_PITCHUP, THGROUP_ATT_PITCHDOWN, THGROUP_ATT_YAWRIGHT,
                                     THGROUP_ATT_YAWLEFT, THGROUP_ATT_BANKRIGHT, THGROUP_ATT_BANKLEFT,
                                     THGROUP_ATT_FORWARD, THGROUP_ATT_BACK,      THGROUP_ATT_UP,
                                     THGROUP_ATT_DOWN,    THGROUP_ATT_RIGHT,     THGROUP_ATT_LEFT};
  // Each group gets a different level, from 0.05 for pitch up to 0.60 for left, so a contrail that
  // follows the wrong group shows a wrong number.
  for (int k = 0; k < 12; ++k) v_->Interface()->SetThrusterGroupLevel(attitude[k], 0.05 * (k + 1));
  world_->Step();
  for (int i = 0; i < 40; ++i) {
    // From stream to flame to thruster to group: stream 0 sits at flame 0, which belongs to
    // thruster 2, which is in the pitch-up group.
    const THGROUP_TYPE group = kGroupOfThruster[kFlames[i].thruster];
    const double level = v_->GetThrusterGroupLevel(group);
    // Without this check, a step that cleared both the group and its contrail would pass the
    // equality below as 0 == 0.
    EXPECT_GT(level, 0.0);
    EXPECT_EQ(v_->Streams().At(i)->Level(), level) << "stream " << i + 1;
  }
}

TEST_F(Propulsion, MainEnginesGiveNoThrustWhileTheNoseConeIsClosed) {
  for (int step = 0; step < 5; ++step) {
    // The command is given again before each step, as a pilot holding the throttle would do, so a
    // hold that worked only on the first step would fail.
    v_->Interface()->SetThrusterGroupLevel(THGROUP_MAIN, 1.0);
    world_->Step();
    EXPECT_EQ(v_->GetThrusterGroupLevel(THGROUP_MAIN), 0.0) << "step " << step;
    // The group level alone could hide a single engine left running, so the four thrusters are
    // read as well.
    for (int i = 24; i < 28; ++i) EXPECT_EQ(v_->Thrusters().At(i)->level, 0.0) << "thruster " << i;
  }
}

// Only a fully open cone lets the main engines thrust; a cone on its way is as good as closed.
TEST_F(Propulsion, MainEnginesThrustOnlyWithTheNoseConeFullyOpen) {
  const struct {
    int cone;
    double level;
  } cases[] = {{MECH_OPENING, 0.0}, {MECH_OPEN, 1.0}, {MECH_CLOSING, 0.0}, {MECH_CLOSED, 0.0}};
  for (const auto &c : cases) {
    // The state is written directly, without running the cone's motion. The cases share one
    // capsule, so their order counts too: open after opening shows that thrust returns, and
    // closing after open shows that it is taken away again.
    Inspect(*v_).set_nose_cone_state(c.cone);
    v_->Interface()->SetThrusterGroupLevel(THGROUP_MAIN, 1.0);
    world_->Step();
    EXPECT_EQ(v_->GetThrusterGroupLevel(THGROUP_MAIN), c.level) << "cone state " << c.cone;
    for (int i = 24; i < 28; ++i) EXPECT_EQ(v_->Thrusters().At(i)->level, c.level) << "thruster " << i;
  }
}

// A capsule loaded with its nose cone open gets the main engines back at post-creation.
TEST_F(Propulsion, PostCreationRestoresTheMainEnginesOnlyForAnOpenCone) {
  for (int cone : {MECH_CLOSED, MECH_OPEN}) {
    // With the group deleted first, a group found afterwards can only come from clbkPostCreation.
    // The closed case runs first and leaves none behind.
    v_->Interface()->DelThrusterGroup(THGROUP_MAIN);
    Inspect(*v_).set_nose_cone_state(cone);
    v_->Interface2()->clbkPostCreation();
    const sim::ThrusterGroup *main = v_->GroupOfType(THGROUP_MAIN);
    if (cone != MECH_OPEN) {
      EXPECT_EQ(main, nullptr);
      continue;
    }
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->members.size(), 4u);
    // The rebuilt group must hold the same four thrusters, in the same order, as indices 24 to 27.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ThrusterIndex(main->members[i]), 24 + i);
  }
}

}  // namespace
