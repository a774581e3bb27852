// The vessel queries on the flight state: the status record, airspeed in every frame, the horizon and
// relative-position transforms, altitude in both modes, angular velocity on a free and on a docked vessel.
// Expected values come from the frames as the host conventions define them, worked out here by hand.
#include <cmath>
#include <memory>

#include "tests/sim/flight_test_support.h"

namespace {

using flighttest::ExpectVecNear;

// Over the equator at longitude 0, at time 0: the planet-local frame is the global one, east is +z, up is
// +x, north is +y, and the air moves east at Ω r.
class FlightQueries : public ::testing::Test {
 protected:
  FlightQueries() {
    flighttest::EarthAboutY(root_);
    root_.Write("Config/Vessels/box.cfg",
                "Mass = 800\nPropellantResource1 = 200\nMaxMainThrust = 100\nMaxHoverThrust = 100\n");
    world_ = std::make_unique<sim::World>(root_.Config());
  }
  coretest::TempRoot root_;
  std::unique_ptr<sim::World> world_;
};

TEST_F(FlightQueries, StatusAirspeedAndFramesOverTheEquator) {
  const double r = flighttest::kRadius + 250e3;
  const VECTOR3 arot = _V(0.3, -0.7, 1.1), vrot = _V(0.01, -0.02, 0.03);
  VESSELSTATUS vs = flighttest::Free(_V(r, 0, 0), _V(10, 20, 7700), arot, vrot);
  vs.flag[0] = 2;  // the first tank's level from the status
  vs.fuel = 0.25;
  OBJHANDLE h = world_->CreateVessel("X", "box", vs);
  VESSEL &x = *oapiGetVesselInterface(h);

  // R = Rx(a) Ry(b) Rz(g) with the simulator's elementary rotations.
  const double ca = std::cos(arot.x), sa = std::sin(arot.x), cb = std::cos(arot.y), sb = std::sin(arot.y),
               cg = std::cos(arot.z), sg = std::sin(arot.z);
  const MATRIX3 R = _M(cb * cg, cb * sg, -sb, sa * sb * cg - ca * sg, sa * sb * sg + ca * cg, sa * cb,
                       ca * sb * cg + sa * sg, ca * sb * sg - sa * cg, ca * cb);
  VECTOR3 v;
  x.GlobalRot(_V(1, 2, 3), v);
  ExpectVecNear(v, mul(R, _V(1, 2, 3)), 1e-12, "GlobalRot");
  x.Local2Rel(_V(1, 2, 3), v);
  ExpectVecNear(v, mul(R, _V(1, 2, 3)) + _V(r, 0, 0), 1e-6, "Local2Rel");
  x.Global2Local(_V(r + 5, -4, 3), v);
  ExpectVecNear(v, tmul(R, _V(5, -4, 3)), 1e-9, "Global2Local");
  VECTOR3 pos;
  oapiGetGlobalPos(h, &pos);
  ExpectVecNear(pos, _V(r, 0, 0), 0, "oapiGetGlobalPos");
  EXPECT_DOUBLE_EQ(oapiGetMass(h), 800 + 50);

  VESSELSTATUS back;
  x.GetStatus(back);
  EXPECT_EQ(back.rbody, world_->Earth());
  EXPECT_EQ(back.status, 0);
  ExpectVecNear(back.rpos, vs.rpos, 0, "rpos");
  ExpectVecNear(back.rvel, vs.rvel, 0, "rvel");
  ExpectVecNear(back.arot, arot, 1e-12, "arot");
  ExpectVecNear(back.vrot, vrot, 0, "vrot");
  EXPECT_DOUBLE_EQ(back.fuel, 0.25);
  VECTOR3 w;
  x.GetAngularVel(w);
  ExpectVecNear(w, vrot, 0, "GetAngularVel");

  // Airspeed: the velocity less the air's Ω r eastward (+z here), in each frame.
  const VECTOR3 air = _V(10, 20, 7700 - flighttest::kOmegaEarth * r);
  ASSERT_TRUE(x.GetAirspeedVector(FRAME_GLOBAL, v));
  ExpectVecNear(v, air, 1e-9, "global");
  ASSERT_TRUE(x.GetAirspeedVector(FRAME_LOCAL, v));
  ExpectVecNear(v, tmul(R, air), 1e-9, "local");
  ASSERT_TRUE(x.GetAirspeedVector(FRAME_REFLOCAL, v));
  ExpectVecNear(v, air, 1e-9, "planet-local");
  ASSERT_TRUE(x.GetAirspeedVector(FRAME_HORIZON, v));
  ExpectVecNear(v, _V(air.z, air.x, air.y), 1e-9, "horizon: east, up, north");
  // The speed of sound of the thin hot air 250 km up: T = 941.33 K in the 1976 standard's thermosphere.
  EXPECT_NEAR(x.GetMachNumber(), length(air) / std::sqrt(1.4 * 286.91 * 941.33), 1e-4 * x.GetMachNumber());
  EXPECT_GT(x.GetAtmDensity(), 0);
  EXPECT_LT(x.GetAtmDensity(), 1e-9);

  // HorizonInvRot: the local horizon's up, east and north as vessel-frame directions.
  x.HorizonInvRot(_V(0, 1, 0), v);
  ExpectVecNear(v, tmul(R, _V(1, 0, 0)), 1e-12, "up");
  x.HorizonInvRot(_V(1, 0, 0), v);
  ExpectVecNear(v, tmul(R, _V(0, 0, 1)), 1e-12, "east");
  x.HorizonInvRot(_V(0, 0, 1), v);
  ExpectVecNear(v, tmul(R, _V(0, 1, 0)), 1e-12, "north");

  EXPECT_NEAR(x.GetAltitude(), 250e3, 1e-6);
  EXPECT_DOUBLE_EQ(x.GetAltitude(ALTMODE_GROUND), x.GetAltitude(ALTMODE_MEANRAD));
  EXPECT_FALSE(x.GroundContact());
  EXPECT_FALSE(x.DeactivateNavmode(NAVMODE_KILLROT));  // no navigation mode runs
}

TEST_F(FlightQueries, AfterTheStepsTheFramesHaveTurnedWithThePlanet) {
  const double r = flighttest::kRadius + 250e3;
  OBJHANDLE h = world_->CreateVessel("X", "box", flighttest::Free(_V(r, 0, 0), _V(0, 0, 7700)));
  VESSEL &x = *oapiGetVesselInterface(h);
  for (int i = 0; i < 5000; ++i) world_->Step();
  const ::Vessel &v = *world_->Find(h);
  // The planet has turned by θ = Ω t: its local x axis lies at (cos θ, 0, sin θ).
  const double th = flighttest::kOmegaEarth * world_->SimTime();
  const VECTOR3 p = v.State().rpos, vel = v.State().rvel;
  const VECTOR3 local = _V(p.x * std::cos(th) + p.z * std::sin(th), p.y, -p.x * std::sin(th) + p.z * std::cos(th));
  const VECTOR3 air = vel - crossp(p, _V(0, flighttest::kOmegaEarth, 0));
  const VECTOR3 air_local =
      _V(air.x * std::cos(th) + air.z * std::sin(th), air.y, -air.x * std::sin(th) + air.z * std::cos(th));
  VECTOR3 got;
  ASSERT_TRUE(x.GetAirspeedVector(FRAME_REFLOCAL, got));
  ExpectVecNear(got, air_local, 1e-9, "planet-local airspeed");
  // In the horizon frame at the vessel's longitude and latitude, the airspeed's up part is the radial one.
  const double lng = std::atan2(local.z, local.x);
  ASSERT_TRUE(x.GetAirspeedVector(FRAME_HORIZON, got));
  EXPECT_NEAR(got.y, dotp(air, p / length(p)), 1e-9);
  EXPECT_NEAR(got.x, -std::sin(lng) * air_local.x + std::cos(lng) * air_local.z, 1e-9);
}

TEST_F(FlightQueries, SettingTheSpinOfADockedVesselTurnsItsWholeStructure) {
  root_.Write(
      "Config/Vessels/pod.cfg",
      "Mass = 1000\nInertia = 2 2 1\nBEGIN_DOCKLIST\n0 0 1  0 0 1  0 1 0\n0 0 -1  0 0 -1  0 1 0\nEND_DOCKLIST\n");
  OBJHANDLE a = world_->CreateVessel("A", "pod", flighttest::Free(flighttest::DeepSpace(), _V(0, 0, 0)));
  OBJHANDLE b = world_->CreateVessel("B", "pod", flighttest::Free(flighttest::DeepSpace() + _V(0, 0, 50), _V(0, 0, 0)));
  VESSEL &ia = *oapiGetVesselInterface(a), &ib = *oapiGetVesselInterface(b);
  ASSERT_EQ(ia.Dock(b, 0, 1, 1), 0);  // A's front port to B's back port: B 2 m ahead, not turned
  ib.SetAngularVel(_V(0, 0, 0.1));
  VECTOR3 w;
  ia.GetAngularVel(w);
  ExpectVecNear(w, _V(0, 0, 0.1), 1e-15, "A turns with B");
  // About their common centre, 1 m ahead of A: a roll about the common axis moves neither origin.
  ExpectVecNear(world_->Find(a)->State().rvel, _V(0, 0, 0), 1e-15, "A");
  for (int i = 0; i < 100; ++i) world_->Step();
  ib.GetAngularVel(w);
  ExpectVecNear(w, _V(0, 0, 0.1), 1e-12, "still rolling");
  const sim::FlightState &sa = world_->Find(a)->State(), &sb = world_->Find(b)->State();
  const VECTOR3 centre = (sa.rvel + sb.rvel) * 0.5;  // [m/s] what gravity gave both so far
  ia.SetAngularVel(_V(0.05, 0, 0));                  // a pitch: each origin moves on its circle round the centre
  ExpectVecNear((sa.rvel + sb.rvel) * 0.5, centre, 1e-12, "the centre keeps its velocity");
  EXPECT_NEAR(length(sb.rvel - sa.rvel), 0.05 * 2, 1e-12);
}

}  // namespace
