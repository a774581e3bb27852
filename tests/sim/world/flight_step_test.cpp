// The order of a step as a module sees it, and its repeatability: in clbkPostStep the surface parameters are
// already those after the step while the pose is still the one before it; two runs of the same flight give
// the same states bit for bit.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sim/flight_test_support.h"

namespace {

struct Report {
  std::string when;
  double simt, altitude, gpos_y, status_y, air_y;
  int contact;
};

std::vector<Report> Reports(const sim::World &w) {
  std::vector<Report> out;
  for (const std::string &line : w.LogLines()) {
    if (line.rfind("flightprobe: ", 0) != 0) continue;
    std::istringstream in(line.substr(13));
    std::string name;
    Report r;
    in >> name >> r.when >> r.simt >> r.altitude >> r.gpos_y >> r.status_y >> r.air_y >> r.contact;
    out.push_back(r);
  }
  return out;
}

TEST(FlightStep, PostStepSeesTheSurfaceAfterTheStepAndThePoseBeforeIt) {
  coretest::TempRoot root;
  flighttest::EarthAboutY(root);
  std::filesystem::create_symlink(std::filesystem::path(KQ2_FIXTURE_DIR) / "flight_probe_module.so",
                                  root.path() / "Modules" / "flight_probe_module.so");
  root.Write("Config/Vessels/fprobe.cfg", "Module = flight_probe_module\n");
  sim::World world(root.Config());
  // Falling over the north pole: altitude, position and the airspeed's y all change in every step.
  const double y0 = flighttest::kRadius + 100e3;
  OBJHANDLE h = world.CreateVessel("F", "fprobe", flighttest::Free(_V(0, y0, 0), _V(0, -100, 0)));
  const ::Vessel &v = *world.Find(h);

  world.Step();
  const sim::FlightState after = v.State();
  const std::vector<Report> r = Reports(world);
  ASSERT_EQ(r.size(), 2u);
  const Report &pre = r[0], &post = r[1];
  EXPECT_EQ(pre.when, "pre");
  EXPECT_EQ(post.when, "post");
  EXPECT_DOUBLE_EQ(pre.simt, 0.0);
  EXPECT_DOUBLE_EQ(post.simt, 0.02);
  // Before the step everything is the starting state.
  EXPECT_DOUBLE_EQ(pre.gpos_y, y0);
  EXPECT_DOUBLE_EQ(pre.status_y, y0);
  EXPECT_DOUBLE_EQ(pre.altitude, 100e3);
  EXPECT_DOUBLE_EQ(pre.air_y, -100);
  // After it: altitude and airspeed are the new state's, position and status still the old one's.
  EXPECT_LT(after.rpos.y, y0 - 1.9);
  EXPECT_DOUBLE_EQ(post.altitude, after.rpos.y - flighttest::kRadius);
  EXPECT_DOUBLE_EQ(post.air_y, after.rvel.y);
  EXPECT_DOUBLE_EQ(post.gpos_y, y0);
  EXPECT_DOUBLE_EQ(post.status_y, y0);
  // Outside the callback the queries give the new state.
  VECTOR3 gpos;
  oapiGetGlobalPos(h, &gpos);
  EXPECT_DOUBLE_EQ(gpos.y, after.rpos.y);
}

// The step that first meets the ground is redone in contact, its descent slowed to 1/dt; at 0.3 s it may end
// with the vessel still above the ground. The simulator flags the contact in that step: GroundContact() answers
// true in its post-step, and after the step (the post-update) it answers from the new state again.
TEST(FlightStep, GroundContactInThePostStepIsWhatTheStepsIntegrationMet) {
  int ended_above = 0;
  for (double start : {6.0, 6.8, 7.6}) {  // [m] of the origin above the ground; the points are 2 m below it
    coretest::TempRoot root;
    flighttest::EarthAboutY(root);
    std::filesystem::create_symlink(std::filesystem::path(KQ2_FIXTURE_DIR) / "flight_probe_module.so",
                                    root.path() / "Modules" / "flight_probe_module.so");
    root.Write("Config/Vessels/fprobe.cfg", "Module = flight_probe_module\n");
    sim::WorldConfig config = root.Config();
    config.dt = 0.3;
    sim::World world(config);
    OBJHANDLE h =
        world.CreateVessel("F", "fprobe", flighttest::Free(_V(0, flighttest::kRadius + start, 0), _V(0, -20, 0)));
    const ::Vessel &v = *world.Find(h);
    bool met = false;
    for (int i = 0; i < 4 && !met; ++i) {
      const size_t before = Reports(world).size();
      world.Step();
      const Report post = Reports(world).back();
      ASSERT_EQ(post.when, "post");
      ASSERT_EQ(Reports(world).size(), before + 2);
      met = v.MetGroundInLastStep();
      // Until the ground is met, the post-step answers what the state after the step shows.
      if (!met) {
        EXPECT_EQ(post.contact, 0) << "start " << start << " step " << i;
      }
      if (met) {
        EXPECT_EQ(post.contact, 1) << "start " << start;
        EXPECT_GT(v.State().rvel.y, -1 / 0.3 - 9.9 * 0.3) << "slowed in the step that met the ground";
        ended_above += !v.GroundContact();
      }
    }
    EXPECT_TRUE(met) << "start " << start;
  }
  EXPECT_GE(ended_above, 1) << "a step that met the ground and ended above it";
}

TEST(FlightStep, AVesselDeletedInThePreStepStillCarriesItsChildThroughItsLastStep) {
  coretest::TempRoot root;
  flighttest::EarthAboutY(root);
  // The probe module deletes its own vessel in its first pre-step.
  root.Write("Config/Vessels/carrier.cfg",
             "Module = core_probe_module\nProbeMode = 1\nBEGIN_ATTACHMENT\nC 0 0 5  0 0 1  0 1 0  X\nEND_ATTACHMENT\n");
  root.Write("Config/Vessels/cargo.cfg", "Mass = 100\nBEGIN_ATTACHMENT\nP 0 0 0  0 0 -1  0 1 0  X\nEND_ATTACHMENT\n");
  sim::World world(root.Config());
  const VESSELSTATUS orbit = coretest::Orbiting();
  OBJHANDLE p = world.CreateVessel("P", "carrier", orbit);
  OBJHANDLE c = world.CreateVessel("C", "cargo", orbit);
  VESSEL &carrier = *oapiGetVesselInterface(p);
  ASSERT_TRUE(carrier.AttachChild(c, carrier.GetAttachmentHandle(false, 0),
                                  oapiGetVesselInterface(c)->GetAttachmentHandle(true, 0)));
  const VECTOR3 start = world.Find(c)->State().rpos;
  world.Step();
  ASSERT_EQ(world.Find(p), nullptr);
  // Let go at the end of the step from where the carrier had taken it: 7.67 km/s for 0.02 s along the orbit.
  const ::Vessel &cargo = *world.Find(c);
  EXPECT_EQ(cargo.ParentAttachment(), nullptr);
  EXPECT_NEAR(length(cargo.State().rpos - start), length(orbit.rvel) * world.Dt(), 0.01);
  flighttest::ExpectVecNear(cargo.State().rvel, orbit.rvel, 0.2, "with the carrier's velocity");
}

// Everything that moves in the step, as bytes.
std::vector<unsigned char> Snapshot(const sim::World &w) {
  std::vector<unsigned char> out;
  auto put = [&](const void *p, size_t n) {
    const unsigned char *b = static_cast<const unsigned char *>(p);
    out.insert(out.end(), b, b + n);
  };
  for (OBJHANDLE h : w.Vessels()) {
    const ::Vessel &v = *w.Find(h);
    const sim::FlightState &s = v.State();
    put(&s.rpos, sizeof s.rpos);
    put(&s.rvel, sizeof s.rvel);
    put(&s.R, sizeof s.R);
    put(&s.omega, sizeof s.omega);
    put(&s.status, sizeof s.status);
    for (const sim::Tank *t : v.Tanks().Live()) put(&t->mass, sizeof t->mass);
  }
  return out;
}

// A capsule firing its thrusters while a tug brings a docking target to it, and a launcher on the pad with a
// capsule on top: 20 s of the World.
std::vector<unsigned char> Fly() {
  sim::World world(flighttest::BuiltRoot());
  const double r0 = flighttest::kRadius + 400e3, v0 = flighttest::CircularSpeed(r0);
  OBJHANDLE c = world.CreateVessel("C", "KQ2/kq2_capsule", flighttest::Free(_V(r0, 0, 0), _V(0, 0, v0)));
  OBJHANDLE a = world.CreateVessel("A", "KQ2/docking_target", flighttest::Free(_V(r0, 30, 0), _V(0, 0, v0)));
  world.CreateVessel("B", "KQ2/docking_target",
                     flighttest::Free(_V(r0, 30.2, 12.5), _V(0, 0, v0 - 0.2), _V(0, PI, 0), _V(0.001, 0, 0)));
  VESSELSTATUS pad = {};
  pad.status = 1;
  pad.vdata[0] = _V(-80.6 * RAD, 28.6 * RAD, 90 * RAD);
  OBJHANDLE l = world.CreateVessel("L", "KQ2/launcher", pad);
  OBJHANDLE top = world.CreateVessel("T", "KQ2/kq2_capsule", flighttest::Free(_V(r0, 0, 500), _V(0, 0, v0)));
  VESSEL *launcher = oapiGetVesselInterface(l);
  EXPECT_TRUE(launcher->AttachChild(top, launcher->GetAttachmentHandle(false, 0),
                                    oapiGetVesselInterface(top)->GetAttachmentHandle(true, 0)));
  oapiGetVesselInterface(c)->SetThrusterGroupLevel(THGROUP_ATT_PITCHUP, 1.0);
  oapiGetVesselInterface(c)->SetThrusterGroupLevel(THGROUP_ATT_FORWARD, 0.5);
  for (int i = 0; i < 1000; ++i) world.Step();
  EXPECT_TRUE(world.Find(a)->Docked());
  return Snapshot(world);
}

TEST(FlightStep, TwoRunsOfTheSameFlightAreTheSameBitForBit) {
  const std::vector<unsigned char> first = Fly();
  const std::vector<unsigned char> second = Fly();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.size(), second.size());
  EXPECT_TRUE(first == second);
}

}  // namespace
