// Euler angles, the planet-local and horizon frames, attitude angles and airspeed.
#include "sim/physics/frames.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/physics/earth.h"

namespace sim::phys {
namespace {

constexpr double kTol = 1e-12;

void ExpectMatrixNear(const MATRIX3 &a, const MATRIX3 &b, double tol) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.data[i], b.data[i], tol) << "element " << i;
}

void ExpectVecNear(const VECTOR3 &a, const VECTOR3 &b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// The elementary rotations, written out independently of the code under test.
MATRIX3 Rx(double a) { return _M(1, 0, 0, 0, cos(a), sin(a), 0, -sin(a), cos(a)); }
MATRIX3 Ry(double b) { return _M(cos(b), 0, -sin(b), 0, 1, 0, sin(b), 0, cos(b)); }
MATRIX3 Rz(double g) { return _M(cos(g), sin(g), 0, -sin(g), cos(g), 0, 0, 0, 1); }

struct EulerCase {
  double a, b, g;  // [rad]
};
class PhysEulerRoundTrip : public ::testing::TestWithParam<EulerCase> {};

TEST_P(PhysEulerRoundTrip, MatrixIsTheProductAndAnglesComeBack) {
  const EulerCase c = GetParam();
  const MATRIX3 r = EulerToMatrix(_V(c.a, c.b, c.g));
  ExpectMatrixNear(r, mul(Rx(c.a), mul(Ry(c.b), Rz(c.g))), kTol);
  EXPECT_LT(OrthonormalityError(r), 1e-15);
  const VECTOR3 back = MatrixToEuler(r);
  EXPECT_NEAR(back.x, c.a, 1e-12);
  EXPECT_NEAR(back.y, c.b, 1e-12);
  EXPECT_NEAR(back.z, c.g, 1e-12);
}

// β within (-π/2, π/2) and α, γ within (-π, π]: the range the inverse returns.
INSTANTIATE_TEST_SUITE_P(Table, PhysEulerRoundTrip,
                         ::testing::Values(EulerCase{0, 0, 0}, EulerCase{0.3, 0, 0}, EulerCase{0, 0.3, 0},
                                           EulerCase{0, 0, 0.3}, EulerCase{-2.5, 1.2, 3.0}, EulerCase{3.1, -1.5, -3.1},
                                           EulerCase{1.0, 0.7, -0.4}, EulerCase{-0.01, 1.5707, 2.0},
                                           EulerCase{PI, 0.2, -PI / 2}));

TEST(PhysEuler, RotationSenseOfTheElementaryAngles) {
  // +β about +y sends local x to global (cos β, 0, sin β) and the nose toward -x.
  const double t = 0.4;
  ExpectVecNear(mul(EulerToMatrix(_V(0, t, 0)), _V(1, 0, 0)), _V(cos(t), 0, sin(t)), kTol);
  EXPECT_LT(mul(EulerToMatrix(_V(0, t, 0)), _V(0, 0, 1)).x, 0.0);
  // +α moves the nose toward +y; +γ moves +x toward -y.
  EXPECT_GT(mul(EulerToMatrix(_V(t, 0, 0)), _V(0, 0, 1)).y, 0.0);
  EXPECT_LT(mul(EulerToMatrix(_V(0, 0, t)), _V(1, 0, 0)).y, 0.0);
}

TEST(PhysFrames, OrthonormaliseRepairsDriftAndKeepsRotations) {
  const MATRIX3 r = EulerToMatrix(_V(0.3, -0.7, 1.1));
  ExpectMatrixNear(Orthonormalise(r), r, 1e-15);
  MATRIX3 drifted = r;
  drifted.m12 += 1e-7;
  drifted.m31 -= 2e-7;
  EXPECT_LT(OrthonormalityError(Orthonormalise(drifted)), 1e-13);
}

TEST(PhysFrames, VesselTransformsInvertEachOther) {
  const MATRIX3 r = EulerToMatrix(_V(0.2, 0.5, -1.0));
  const VECTOR3 p = _V(7e6, -1e5, 3e4), v = _V(1, 2, -3);
  ExpectVecNear(Global2Local(r, p, Local2Global(r, p, v)), v, 1e-8);
  ExpectVecNear(Local2Rel(r, p, _V(1e6, 0, 0), v), Local2Global(r, p, v) - _V(1e6, 0, 0), 1e-8);
}

TEST(PhysFrames, GeoRoundTripAndConventions) {
  // East longitude from +x toward +z; latitude toward +y.
  Geo g = PlanetLocalToGeo(_V(0, 0, 5));
  EXPECT_NEAR(g.lng, PI / 2, kTol);
  EXPECT_NEAR(g.lat, 0, kTol);
  g = PlanetLocalToGeo(_V(0, 3, 0));
  EXPECT_NEAR(g.lat, PI / 2, kTol);
  for (Geo in : {Geo{0.3, -0.4, 6.4e6}, Geo{-2.9, 1.2, 7e6}, Geo{3.0, 0.0, 1.0}}) {
    const Geo out = PlanetLocalToGeo(GeoToPlanetLocal(in));
    EXPECT_NEAR(out.lng, in.lng, 1e-12);
    EXPECT_NEAR(out.lat, in.lat, 1e-12);
    EXPECT_NEAR(out.rad, in.rad, 1e-9 * in.rad);
  }
}

TEST(PhysFrames, HorizonRowsAreEastUpNorth) {
  const double lng = 0.7, lat = -0.3;
  const MATRIX3 l2h = HorizonMatrix(lng, lat);
  EXPECT_LT(OrthonormalityError(l2h), 1e-15);
  // Up is the radial direction; north is the derivative along latitude, east along longitude.
  const VECTOR3 p = GeoToPlanetLocal({lng, lat, 1.0});
  ExpectVecNear(mul(l2h, p), _V(0, 1, 0), kTol);
  const double e = 1e-6;
  const VECTOR3 dn = unit(GeoToPlanetLocal({lng, lat + e, 1.0}) - GeoToPlanetLocal({lng, lat - e, 1.0}));
  const VECTOR3 de = unit(GeoToPlanetLocal({lng + e, lat, 1.0}) - GeoToPlanetLocal({lng - e, lat, 1.0}));
  ExpectVecNear(mul(l2h, dn), _V(0, 0, 1), 1e-9);
  ExpectVecNear(mul(l2h, de), _V(1, 0, 0), 1e-9);
  // HorizonInvRot undoes HorizonRot.
  const MATRIX3 rp = EulerToMatrix(_V(0.4, 1.3, 0)), r = EulerToMatrix(_V(0.1, 0.2, 0.3));
  ExpectVecNear(HorizonInvRot(l2h, rp, r, HorizonRot(l2h, rp, r, _V(1, -2, 3))), _V(1, -2, 3), 1e-12);
}

// A vessel over (lng, lat) whose nose points along `heading` (from north toward
// east) at `pitch` above the horizon, wings level; R built from horizon axes.
MATRIX3 VesselOverSurface(const MATRIX3 &rp, double lng, double lat, double pitch, double heading) {
  const VECTOR3 nose = _V(cos(pitch) * sin(heading), sin(pitch), cos(pitch) * cos(heading));
  const VECTOR3 right = _V(cos(heading), 0, -sin(heading));  // horizontal, 90° clockwise of the heading
  const VECTOR3 up = crossp(nose, right);                    // left-handed: x = right, y = up, z = nose
  const MATRIX3 h2g = mul(rp, Transpose(HorizonMatrix(lng, lat)));
  const VECTOR3 cx = mul(h2g, right), cy = mul(h2g, up), cz = mul(h2g, nose);
  return _M(cx.x, cy.x, cz.x, cx.y, cy.y, cz.y, cx.z, cy.z, cz.z);
}

TEST(PhysFrames, AttitudeAnglesOfAKnownAttitude) {
  const MATRIX3 rp = PlanetRotation().Rotation(3000);
  const double lng = -1.1, lat = 0.6;
  const VECTOR3 pos = mul(rp, GeoToPlanetLocal({lng, lat, 6.5e6}));
  struct Row {
    double pitch, heading;
  };
  for (Row row : {Row{0, 0}, Row{0.3, PI / 2}, Row{-0.5, 3.5}, Row{1.2, 6.0}}) {
    const MATRIX3 r = VesselOverSurface(rp, lng, lat, row.pitch, row.heading);
    EXPECT_LT(OrthonormalityError(r), 1e-14);
    const AttitudeAngles a = Attitude(r, rp, pos);
    EXPECT_NEAR(a.pitch, row.pitch, 1e-12);
    EXPECT_NEAR(a.bank, 0.0, 1e-12);
    EXPECT_NEAR(a.heading, row.heading, 1e-12);
  }
  // Banking right (right wing down) by 0.2: u_x = -sin 0.2, so bank = -0.2.
  const MATRIX3 r = mul(VesselOverSurface(rp, lng, lat, 0, 1.0), EulerToMatrix(_V(0, 0, 0.2)));
  EXPECT_NEAR(Attitude(r, rp, pos).bank, -0.2, 1e-12);
}

TEST(PhysFrames, HeadingOfAVerticalNoseFollowsTheBelly) {
  const MATRIX3 rp = identity();
  // Nose straight up and the belly (-y) toward the north, so the heading is 0.
  const MATRIX3 r = VesselOverSurface(rp, 0, 0, PI / 2, 0);
  const VECTOR3 pos = _V(6.5e6, 0, 0);
  const AttitudeAngles a = Attitude(r, rp, pos);
  EXPECT_NEAR(a.pitch, PI / 2, 1e-7);
  const VECTOR3 belly_h = HorizonRot(HorizonMatrix(0, 0), rp, r, _V(0, -1, 0));
  EXPECT_NEAR(a.heading, posangle(atan2(belly_h.x, belly_h.z)), 1e-12);
}

// The simulator takes the belly's heading while neither horizontal component of the nose exceeds 1e-4: a
// launcher on its pad or a part resting on its base keeps the heading its belly shows, not that of the nose's
// last wobble. The vessel is rolled about its nose so that the two headings differ by a radian.
TEST(PhysFrames, HeadingOfANearlyVerticalNoseIsTheBellysBelowTheSimulatorsLimit) {
  const MATRIX3 rp = PlanetRotation().Rotation(500);
  const double lng = 0.4, lat = -0.3, nose_heading = 2.0;
  const VECTOR3 pos = mul(rp, GeoToPlanetLocal({lng, lat, 6.4e6}));
  const MATRIX3 l2h = HorizonMatrix(lng, lat);
  struct Row {
    double tilt;  // [rad] of the nose from the vertical
    bool belly;
  };
  // 1.05e-4 of tilt toward a heading of 2 rad puts 0.95e-4 east and -0.44e-4 north: each component counts alone.
  for (Row row : {Row{0, true}, Row{6e-5, true}, Row{1.05e-4, true}, Row{2e-4, false}, Row{0.3, false}}) {
    const MATRIX3 r = mul(VesselOverSurface(rp, lng, lat, PI / 2 - row.tilt, nose_heading), Rz(1.0));
    const VECTOR3 belly = HorizonRot(l2h, rp, r, _V(0, -1, 0));
    const double expected = row.belly ? posangle(atan2(belly.x, belly.z)) : nose_heading;
    EXPECT_NEAR(Attitude(r, rp, pos).heading, expected, 1e-9) << "tilt " << row.tilt;
    EXPECT_GT(std::fabs(posangle(atan2(belly.x, belly.z)) - nose_heading), 0.5) << "the two differ";
  }
}

TEST(PhysFrames, AirOnTheRotatingPlanet) {
  const PlanetPose planet = PlanetRotation(kEarthRotation, 60310.5).Pose(1200);
  const VECTOR3 pos = mul(planet.rp, GeoToPlanetLocal({0.4, 0.5, 6.4e6}));
  const MATRIX3 r = EulerToMatrix(_V(0.3, 0.1, -0.2));
  // Moving with the surface means no airspeed at all.
  Airspeed a = AirspeedVectors(r, planet, pos, SurfaceVelocity(planet, pos));
  EXPECT_LT(length(a.global), 1e-9);
  // At rest in the global frame the air streams past from the east at ω r cos φ.
  a = AirspeedVectors(r, planet, pos, _V(0, 0, 0));
  const double w = kEarthRotationRate * 6.4e6 * cos(0.5);
  ExpectVecNear(a.horizon, _V(-w, 0, 0), 1e-9);
  ExpectVecNear(a.local, tmul(r, a.global), 1e-12);
  ExpectVecNear(a.planet, tmul(planet.rp, a.global), 1e-12);
}

TEST(PhysFrames, AngleOfAttackAndSlipSigns) {
  // Sinking relative to the nose direction is a positive angle of attack.
  EXPECT_NEAR(AngleOfAttack(_V(0, -1, 10)), atan(0.1), kTol);
  EXPECT_NEAR(AngleOfAttack(_V(0, 1, 10)), -atan(0.1), kTol);
  EXPECT_NEAR(std::fabs(AngleOfAttack(_V(0, 0, -10))), PI, kTol);
  EXPECT_NEAR(SlipAngle(_V(-1, 0, 10)), atan(0.1), kTol);
  EXPECT_EQ(AngleOfAttack(_V(0, 0, 0)), 0.0);
}

TEST(PhysEarth, SurfaceVelocityIsTheMotionOfAFixedPoint) {
  // The surface velocity equals d/dt of a fixed point's global position.
  const PlanetRotation planet(kEarthRotation, 60310.5);
  const VECTOR3 p = GeoToPlanetLocal({0.3, 0.2, kEarthRadius});
  const double t = 1000, e = 0.5;
  const VECTOR3 num = (mul(planet.Rotation(t + e), p) - mul(planet.Rotation(t - e), p)) / (2 * e);
  ExpectVecNear(SurfaceVelocity(planet.Pose(t), mul(planet.Rotation(t), p)), num, 1e-5);
  // Gravity: GM / r^2 toward the centre.
  const VECTOR3 g = Gravity(_V(0, 7e6, 0));
  ExpectVecNear(g, _V(0, -kEarthGM / 49e12, 0), 1e-12);
  EXPECT_EQ(length(Gravity(_V(0, 0, 0))), 0.0);
}

}  // namespace
}  // namespace sim::phys
