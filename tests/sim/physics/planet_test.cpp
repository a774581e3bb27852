// Earth's rotation in the global frame against the worked example of the host conventions (north pole, the
// points at longitude 0 and 90° E on the equator, at MJD 51544.5, 51545.0 and 60000.0), the general axis of a
// precession about a tilted axis, and a vessel's rest on its touchdown points.
#include "sim/physics/planet.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/physics/earth.h"
#include "sim/physics/frames.h"

namespace sim::phys {
namespace {

void ExpectVecNear(const VECTOR3 &a, const VECTOR3 &b, double tol, const char *what = "") {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

struct Example {
  double mjd;
  double theta;  // [rad]
  double node;   // [rad]
  VECTOR3 pole, lon0, lon90;
};

TEST(PhysPlanet, EarthMatchesTheWorkedExample) {
  const Example rows[] = {
      {51544.5,
       4.889487540,
       0,
       {{0, 0.917482063, 0.397777154}},
       {{0.176174260, 0.391555520, -0.903131721}},
       {{0.984358995, -0.070078096, 0.161636724}}},
      {51545.0,
       1.756496194,
       -3.337e-7,
       {{1.33e-7, 0.917482063, 0.397777154}},
       {{-0.184634112, -0.390938280, 0.901708105}},
       {{-0.982807328, 0.073443351, -0.169398434}}},
  };
  for (const Example &e : rows) {
    // Both as the date of simulation time 0 and as a time into a simulation that began earlier.
    for (const PlanetRotation &p : {PlanetRotation(kEarthRotation, e.mjd), PlanetRotation(kEarthRotation, 51544.0)}) {
      const double t = (e.mjd - p.Mjd0()) * 86400.0;
      EXPECT_NEAR(p.SpinAngle(t), e.theta, 2e-9) << e.mjd;
      EXPECT_NEAR(p.Node(t), e.node, 1e-10) << e.mjd;
      const MATRIX3 rp = p.Rotation(t);
      ExpectVecNear(mul(rp, _V(0, 1, 0)), e.pole, 2e-9, "pole");
      ExpectVecNear(p.Pole(t), e.pole, 2e-9, "Pole()");
      ExpectVecNear(mul(rp, _V(1, 0, 0)), e.lon0, 2e-9, "lon 0, lat 0");
      ExpectVecNear(mul(rp, _V(0, 0, 1)), e.lon90, 2e-9, "lon 90 E, lat 0");
      ExpectVecNear(p.Pose(t).spin, e.pole * (2 * PI / 86164.10132), 2e-13, "spin");
    }
  }
  // The longitude under global +x: 79.8530° E, then 100.6398° W half a day later.
  const PlanetRotation p(kEarthRotation, 51544.5);
  EXPECT_NEAR(PlanetLocalToGeo(tmul(p.Rotation(0), _V(1, 0, 0))).lng * DEG, 79.8530, 1e-4);
  EXPECT_NEAR(PlanetLocalToGeo(tmul(p.Rotation(43200), _V(1, 0, 0))).lng * DEG, -100.6398, 1e-4);
  // Far from the epoch: θ = 154.2028°, L = -5.644e-3 rad.
  const PlanetRotation late(kEarthRotation, 60000.0);
  EXPECT_NEAR(late.SpinAngle(0) * DEG, 154.2028, 1e-4);
  EXPECT_NEAR(late.Node(0), -5.644e-3, 1e-6);
  ExpectVecNear(late.Pole(0), _V(0.002245054, 0.917482063, 0.397770819), 2e-9, "pole at MJD 60000");
}

TEST(PhysPlanet, WithoutItemsABodyDoesNotTurn) {
  const PlanetRotation p(RotationElements{}, 60310.5);
  for (double t : {0.0, 1e5}) {
    const MATRIX3 rp = p.Rotation(t);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(rp.data[i], i % 4 == 0 ? 1.0 : 0.0, 1e-15);
  }
  EXPECT_LT(length(p.Pose(0).spin), 1e-90);
}

TEST(PhysPlanet, APrecessionAxisOfItsOwnTiltsThePoleAndKeepsTheMeridianTurning) {
  // The equator precesses about an axis that is itself tilted: the pole is that of the composed rotation
  // Ry(L_ref) Rx(-ε_ref) Ry(L) Rx(-ε), computed here on its own.
  RotationElements e;
  e.sid_rot_period = 36000;
  e.obliquity = 0.2;
  e.lan = 0.5;
  e.precession_period = 400;  // [days]
  e.precession_obliquity = 0.3;
  e.precession_lan = 1.1;
  const PlanetRotation p(e, 51600.0);
  auto rx = [](double a) { return _M(1, 0, 0, 0, cos(a), sin(a), 0, -sin(a), cos(a)); };
  auto ry = [](double a) { return _M(cos(a), 0, -sin(a), 0, 1, 0, sin(a), 0, cos(a)); };
  for (double t : {0.0, 5e5}) {
    const double node = 0.5 + 2 * PI * (51600.0 + t / 86400 - 51544.5) / 400;
    EXPECT_NEAR(p.Node(t), node, 1e-12);
    const MATRIX3 m = mul(mul(ry(1.1), rx(-0.3)), mul(ry(node), rx(-0.2)));
    ExpectVecNear(p.Pole(t), _V(m.m12, m.m22, m.m32), 1e-12, "pole");
    const MATRIX3 rp = p.Rotation(t);
    ExpectVecNear(mul(rp, _V(0, 1, 0)), p.Pole(t), 1e-12, "Rp keeps the pole");
    EXPECT_LT(OrthonormalityError(rp), 1e-14);
  }
  // Over a short while the surface turns at the sidereal rate about the pole.
  const double dt = 10;
  const VECTOR3 x0 = mul(p.Rotation(1000), _V(1, 0, 0)), x1 = mul(p.Rotation(1000 + dt), _V(1, 0, 0));
  // (The node's own turn, 36000 s / 400 days = 1e-3 of the spin here, adds a little.)
  const VECTOR3 moved = (x1 - x0) / dt, spun = crossp((x0 + x1) * 0.5, p.Pose(1000 + dt / 2).spin);
  EXPECT_LT(length(moved - spun), 2e-3 * length(spun));
}

TEST(PhysPlanet, ARestingVesselSinksOnItsSpringsAndStandsLevel) {
  // Equal springs round the origin: each carries a third, and the vessel stays level.
  const double k = 4e4, w = 3e4;  // [N/m], [N]
  std::vector<TOUCHDOWNVTX> even = {{{{0, -2, 2}}, k, 0, 0.5, 0.1},
                                    {{{-1.7320508, -2, -1}}, k, 0, 0.5, 0.1},
                                    {{{1.7320508, -2, -1}}, k, 0, 0.5, 0.1}};
  RestPose r = RestOnPoints(even, w, 0.7);
  EXPECT_NEAR(r.height, 2 - w / (3 * k), 1e-12);
  ExpectVecNear(mul(r.horizon_rot, _V(0, 1, 0)), _V(0, 1, 0), 1e-12, "level");
  ExpectVecNear(mul(r.horizon_rot, _V(0, 0, 1)), _V(sin(0.7), 0, cos(0.7)), 1e-12, "nose along the heading");

  // The nose spring twice as stiff: the static solution gives the forces k_i d_i with no moment about the
  // origin's foot: here (nose at z = 2, two rear points at z = -1) the nose carries 1/3 and each rear point
  // 1/3 too, so the nose sinks half as far and the vessel pitches nose up by atan((d_rear - d_nose) / 3).
  std::vector<TOUCHDOWNVTX> stiff_nose = even;
  stiff_nose[0].stiffness = 2 * k;
  r = RestOnPoints(stiff_nose, w, 0);
  const double d_nose = w / 3 / (2 * k), d_rear = w / 3 / k;
  const double pitch = atan2(d_rear - d_nose, 3.0);
  ExpectVecNear(mul(r.horizon_rot, _V(0, 0, 1)), _V(0, sin(pitch), cos(pitch)), 1e-9, "nose up");
  // The origin over the pressed plane: at the foot of the origin it lies d_rear - (d_rear - d_nose) 1/3 deep.
  EXPECT_NEAR(r.height, (2 - (d_rear - (d_rear - d_nose) / 3)) * cos(pitch), 1e-9);
  // Fewer than three points: level at the origin.
  r = RestOnPoints({}, w, 0);
  EXPECT_EQ(r.height, 0.0);
}

}  // namespace
}  // namespace sim::phys
