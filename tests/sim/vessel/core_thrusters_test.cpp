// Thruster levels and thruster groups through the SDK's VESSEL interface of a vessel without a module.
#include <cmath>
#include <limits>

#include "tests/sim/core_test_support.h"

namespace {

using coretest::TempRoot;

class CoreThrusters : public ::testing::Test {
 protected:
  CoreThrusters() : world_(root_.Config()) {
    h_ = world_.CreateVessel("T", "probe_plain", coretest::Orbiting());
    v_ = oapiGetVesselInterface(h_);
  }
  ::Vessel &record() { return *world_.Find(h_); }

  TempRoot root_;
  sim::World world_;
  OBJHANDLE h_;
  VESSEL *v_;
};

struct LevelCase {
  const char *what;
  double tank_mass;  // [kg] of a 10 kg tank; negative: the thruster has no tank
  double set;
  double level_after_set, level_after_step, permanent_after_step;
};

// The vessel keeps its total mass between changes: every change of the empty mass or of a tank must show in the
// next answer, asked for between the changes as a module asks in every frame.
TEST_F(CoreThrusters, TheMassFollowsEveryChangeOfItsParts) {
  v_->SetEmptyMass(500);
  EXPECT_EQ(v_->GetMass(), 500.0);
  PROPELLANT_HANDLE a = v_->CreatePropellantResource(100, 40);
  EXPECT_EQ(v_->GetMass(), 540.0);
  v_->SetEmptyMass(600);
  EXPECT_EQ(v_->GetMass(), 640.0);
  record().SetPropellantMass(*static_cast<sim::Tank *>(a), 70);
  EXPECT_EQ(v_->GetMass(), 670.0);
  v_->CreatePropellantResource(10, 10);
  EXPECT_EQ(v_->GetMass(), 680.0);

  VESSELSTATUS2 vs = {};
  vs.version = 2;
  vs.rpos = record().State().rpos;
  vs.rvel = record().State().rvel;
  vs.flag = 0x01;  // the tanks emptied
  record().SetStatus2(vs);
  EXPECT_EQ(v_->GetMass(), 600.0);

  THRUSTER_HANDLE th = v_->CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 1e4, a, 1000);
  record().SetPropellantMass(*static_cast<sim::Tank *>(a), 50);
  EXPECT_EQ(v_->GetMass(), 650.0);
  v_->SetThrusterLevel(th, 1.0);
  world_.Step();  // 10 kN at 1000 m/s burns 10 kg/s
  EXPECT_NEAR(v_->GetMass(), 650.0 - 10 * world_.Dt(), 1e-9);
}

TEST_F(CoreThrusters, LevelsAreClampedAndNeedPropellant) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const LevelCase cases[] = {
      {"half", 10, 0.5, 0.5, 0.5, 0.5},  {"above full", 10, 1.7, 1, 1, 1},
      {"below zero", 10, -0.3, 0, 0, 0}, {"not a number is ignored", 10, nan, 0, 0, 0},
      {"empty tank", 0, 0.5, 0, 0, 0},   {"no tank", -1, 0.8, 0, 0, 0},
  };
  for (const LevelCase &c : cases) {
    SCOPED_TRACE(c.what);
    PROPELLANT_HANDLE tank = c.tank_mass < 0 ? nullptr : v_->CreatePropellantResource(10, c.tank_mass);
    THRUSTER_HANDLE th = v_->CreateThruster(_V(0, 0, 0), _V(0, 0, 2), 100, tank, 3000);
    THGROUP_HANDLE g = v_->CreateThrusterGroup(&th, 1, THGROUP_USER);
    v_->SetThrusterLevel(th, c.set);
    EXPECT_DOUBLE_EQ(v_->GetThrusterGroupLevel(g), c.level_after_set);
    world_.Step();
    EXPECT_DOUBLE_EQ(v_->GetThrusterGroupLevel(g), c.level_after_step);
    const auto *t = static_cast<const sim::Thruster *>(th);
    EXPECT_DOUBLE_EQ(t->level_permanent, c.permanent_after_step);
    EXPECT_DOUBLE_EQ(length(t->dir), 1.0);  // the direction is made a unit vector
  }
}

TEST_F(CoreThrusters, AnEmptyTankSwitchesTheThrusterOffForGood) {
  PROPELLANT_HANDLE tank = v_->CreatePropellantResource(10, 10);
  THRUSTER_HANDLE th = v_->CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 100, tank);
  v_->CreateThrusterGroup(&th, 1, THGROUP_MAIN);
  v_->SetThrusterGroupLevel(THGROUP_MAIN, 1);
  auto *t = static_cast<sim::Thruster *>(th);
  world_.Step();
  EXPECT_DOUBLE_EQ(t->level, 1);
  record().SetPropellantMass(*record().Tanks().At(0), 0);
  world_.Step();
  EXPECT_DOUBLE_EQ(t->level, 0);
  EXPECT_DOUBLE_EQ(t->level_permanent, 0);
  // Refuelled, it stays off until it is commanded again.
  record().SetPropellantMass(*record().Tanks().At(0), 10);
  world_.Step();
  EXPECT_DOUBLE_EQ(v_->GetThrusterGroupLevel(THGROUP_MAIN), 0);
  v_->SetThrusterGroupLevel(THGROUP_MAIN, 0.25);
  EXPECT_DOUBLE_EQ(v_->GetThrusterGroupLevel(THGROUP_MAIN), 0.25);
}

TEST_F(CoreThrusters, GroupsSetEveryMemberAndReadTheirMean) {
  PROPELLANT_HANDLE tank = v_->CreatePropellantResource(10);
  THRUSTER_HANDLE a = v_->CreateThruster(_V(1, 0, 0), _V(0, 0, 1), 100, tank);
  THRUSTER_HANDLE b = v_->CreateThruster(_V(-1, 0, 0), _V(0, 0, 1), 100, tank);
  THRUSTER_HANDLE c = v_->CreateThruster(_V(0, 1, 0), _V(0, 0, 1), 100, tank);
  THRUSTER_HANDLE ab[] = {a, b}, bc[] = {b, c}, ac[] = {a, c};
  THGROUP_HANDLE g_ab = v_->CreateThrusterGroup(ab, 2, THGROUP_USER);
  THGROUP_HANDLE g_bc = v_->CreateThrusterGroup(bc, 2, THGROUP_USER);
  v_->CreateThrusterGroup(ac, 2, THGROUP_MAIN);
  THGROUP_HANDLE empty = v_->CreateThrusterGroup(nullptr, 0, THGROUP_USER);
  v_->AddExhaust(b, 1, 1);
  v_->AddExhaustStream(c, nullptr);

  v_->SetThrusterGroupLevel(THGROUP_MAIN, 0.6);
  v_->SetThrusterLevel(b, 0.2);
  struct Read {
    const char *what;
    double got, expected;
  } reads[] = {
      {"main: a and c", v_->GetThrusterGroupLevel(THGROUP_MAIN), 0.6},
      {"a and b", v_->GetThrusterGroupLevel(g_ab), (0.6 + 0.2) / 2},
      {"b and c", v_->GetThrusterGroupLevel(g_bc), (0.2 + 0.6) / 2},
      {"an empty group", v_->GetThrusterGroupLevel(empty), 0},
      {"a type without a group", v_->GetThrusterGroupLevel(THGROUP_RETRO), 0},
  };
  for (const Read &r : reads) EXPECT_DOUBLE_EQ(r.got, r.expected) << r.what;
  v_->SetThrusterGroupLevel(THGROUP_MAIN, 3.0);
  EXPECT_DOUBLE_EQ(v_->GetThrusterGroupLevel(THGROUP_MAIN), 1.0);

  // A group of a standard type is replaced by the next one of that type; its thrusters stay.
  THRUSTER_HANDLE only_b[] = {b};
  v_->CreateThrusterGroup(only_b, 1, THGROUP_MAIN);
  EXPECT_DOUBLE_EQ(v_->GetThrusterGroupLevel(THGROUP_MAIN), 0.2);
  EXPECT_EQ(record().Groups().Count(), 4u);

  // Deleting a group without its thrusters keeps them; deleting it again finds nothing.
  EXPECT_TRUE(v_->DelThrusterGroup(THGROUP_MAIN));
  EXPECT_FALSE(v_->DelThrusterGroup(THGROUP_MAIN));
  EXPECT_DOUBLE_EQ(v_->GetThrusterGroupLevel(THGROUP_MAIN), 0);
  EXPECT_EQ(record().Thrusters().Count(), 3u);

  // With its thrusters: b and c leave every group, and their flame and stream go with them.
  EXPECT_TRUE(v_->DelThrusterGroup(g_bc, true));
  EXPECT_EQ(record().Thrusters().Count(), 1u);
  const sim::ThrusterGroup *left = record().Groups().Find(g_ab);
  ASSERT_NE(left, nullptr);
  ASSERT_EQ(left->members.size(), 1u);
  EXPECT_EQ(left->members[0], a);
  EXPECT_EQ(record().Exhausts().Count(), 0u);
  EXPECT_EQ(record().Streams().Count(), 0u);
  // Stale handles are recognised, not written through.
  v_->SetThrusterLevel(b, 1.0);
  EXPECT_TRUE(coretest::LogHas(world_, "T: SetThrusterLevel: not a thruster of this vessel"));
  EXPECT_FALSE(v_->DelThrusterGroup(g_bc));

  // The deprecated form clears the caller's handle.
  THGROUP_HANDLE doomed = g_ab;
  EXPECT_TRUE(v_->DelThrusterGroup(doomed, THGROUP_USER, false));
  EXPECT_EQ(doomed, nullptr);
}

TEST_F(CoreThrusters, FlamesAndStreamsReadTheirSourcesLive) {
  PROPELLANT_HANDLE tank = v_->CreatePropellantResource(10);
  THRUSTER_HANDLE th = v_->CreateThruster(_V(0, 0, -2), _V(0, 0, 1), 100, tank);
  double level = 0.25;
  VECTOR3 pos = _V(1, 2, 3), dir = _V(0, 1, 0);
  EXHAUSTSPEC spec = {th, &level, &pos, &dir, 3, 0.5, 0.1, 0.2, nullptr, EXHAUST_CONSTANTDIR, 0};
  const UINT by_thruster = v_->AddExhaust(th, 4, 0.15);
  const UINT by_spec = v_->AddExhaust(&spec);
  PARTICLESTREAMSPEC pss = {};
  pss.srcsize = 0.02;
  double stream_level = 0.5;
  PSTREAM_HANDLE ps = v_->AddParticleStream(&pss, _V(0, 0, 0), _V(0, 0, -1), &stream_level);
  PSTREAM_HANDLE ex = v_->AddExhaustStream(th, _V(0.5, 0, 0), &pss);
  v_->SetThrusterLevel(th, 0.75);
  level = 0.4;
  pos = _V(7, 8, 9);
  dir = _V(1, 0, 0);
  stream_level = 0.9;
  pss.srcsize = 5;  // the stream kept its own copy

  const auto &flames = record().Exhausts().All();
  ASSERT_EQ(flames.size(), 2u);
  EXPECT_EQ(by_thruster, 0u);
  EXPECT_EQ(by_spec, 1u);
  EXPECT_DOUBLE_EQ(flames[0]->Level(), 0.75);
  EXPECT_DOUBLE_EQ(flames[0]->Position().z, -2);
  EXPECT_DOUBLE_EQ(flames[0]->Direction().z, -1);  // against the thrust
  EXPECT_DOUBLE_EQ(flames[1]->Level(), 0.4);
  EXPECT_DOUBLE_EQ(flames[1]->Position().x, 7);
  EXPECT_DOUBLE_EQ(flames[1]->Direction().y, 1);  // EXHAUST_CONSTANTDIR: copied at creation
  const sim::ParticleStream *s = record().Streams().Find(ps);
  ASSERT_NE(s, nullptr);
  EXPECT_DOUBLE_EQ(s->Level(), 0.9);
  EXPECT_DOUBLE_EQ(s->spec.srcsize, 0.02);
  const sim::ParticleStream *e = record().Streams().Find(ex);
  ASSERT_NE(e, nullptr);
  EXPECT_DOUBLE_EQ(e->Level(), 0.75);
  EXPECT_DOUBLE_EQ(e->Position().x, 0.5);
  EXPECT_DOUBLE_EQ(e->Direction().z, -1);
  EXPECT_TRUE(v_->DelExhaustStream(ps));
  EXPECT_FALSE(v_->DelExhaustStream(ps));
  EXPECT_TRUE(record().Streams().All()[0]->deleted);
}

}  // namespace
