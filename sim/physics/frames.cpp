#include "sim/physics/frames.h"

#include <algorithm>
#include <cmath>

namespace sim::phys {

MATRIX3 Transpose(const MATRIX3 &m) { return _M(m.m11, m.m21, m.m31, m.m12, m.m22, m.m32, m.m13, m.m23, m.m33); }

MATRIX3 EulerToMatrix(const VECTOR3 &arot) {
  const double sa = std::sin(arot.x), ca = std::cos(arot.x);
  const double sb = std::sin(arot.y), cb = std::cos(arot.y);
  const double sg = std::sin(arot.z), cg = std::cos(arot.z);
  return _M(cb * cg, cb * sg, -sb,                                    //
            sa * sb * cg - ca * sg, sa * sb * sg + ca * cg, sa * cb,  //
            ca * sb * cg + sa * sg, ca * sb * sg - sa * cg, ca * cb);
}

// Reads the angles back from the entries where EulerToMatrix put them. At β = ±π/2 cos β vanishes
// from both atan2 calls, so α and γ can no longer be told apart.
VECTOR3 MatrixToEuler(const MATRIX3 &r) {
  // asin of a value that rounding pushed past ±1 would be NaN.
  return _V(std::atan2(r.m23, r.m33), -std::asin(std::clamp(r.m13, -1.0, 1.0)), std::atan2(r.m12, r.m11));
}

MATRIX3 Orthonormalise(const MATRIX3 &m) {
  // One Newton step of the polar decomposition, M (3I - MᵀM)/2: second order in
  // the drift, so a step's worth of rounding vanishes.
  MATRIX3 mtm = mul(Transpose(m), m);
  MATRIX3 k = _M(3 - mtm.m11, -mtm.m12, -mtm.m13, -mtm.m21, 3 - mtm.m22, -mtm.m23, -mtm.m31, -mtm.m32, 3 - mtm.m33);
  return mul(m, k) * 0.5;
}

double OrthonormalityError(const MATRIX3 &m) {
  const MATRIX3 mtm = mul(Transpose(m), m);
  double e = 0;
  // Indices 0, 4 and 8 are the diagonal, where the identity has its ones.
  for (int i = 0; i < 9; ++i) e = std::max(e, std::fabs(mtm.data[i] - (i % 4 == 0 ? 1.0 : 0.0)));
  return e;
}

Geo PlanetLocalToGeo(const VECTOR3 &p) {
  Geo g;
  g.rad = length(p);
  // The centre has no direction; this leaves both angles zero and avoids 0/0 below.
  if (g.rad == 0.0) return g;
  g.lng = std::atan2(p.z, p.x);
  g.lat = std::asin(std::clamp(p.y / g.rad, -1.0, 1.0));
  return g;
}

VECTOR3 GeoToPlanetLocal(const Geo &g) {
  const double cl = std::cos(g.lat);
  return _V(cl * std::cos(g.lng), std::sin(g.lat), cl * std::sin(g.lng)) * g.rad;
}

MATRIX3 HorizonMatrix(double lng, double lat) {
  const double sl = std::sin(lng), cl = std::cos(lng), sp = std::sin(lat), cp = std::cos(lat);
  // At longitude and latitude 0 the rows are +z (east), +x (up) and +y (north).
  return _M(-sl, 0, cl,            //
            cp * cl, sp, cp * sl,  //
            -sp * cl, cp, -sp * sl);
}

VECTOR3 HorizonRot(const MATRIX3 &l2h, const MATRIX3 &rp, const MATRIX3 &r, const VECTOR3 &v) {
  return mul(l2h, tmul(rp, mul(r, v)));
}

VECTOR3 HorizonInvRot(const MATRIX3 &l2h, const MATRIX3 &rp, const MATRIX3 &r, const VECTOR3 &h) {
  return tmul(r, mul(rp, tmul(l2h, h)));
}

AttitudeAngles Attitude(const MATRIX3 &r, const MATRIX3 &rp, const VECTOR3 &rel_pos) {
  AttitudeAngles a;
  const double rad = length(rel_pos);
  if (rad == 0.0) return a;
  const VECTOR3 up = tmul(r, rel_pos / rad);
  a.pitch = std::asin(std::clamp(up.z, -1.0, 1.0));
  a.bank = std::atan2(up.x, up.y);
  const Geo geo = PlanetLocalToGeo(tmul(rp, rel_pos));
  const MATRIX3 l2h = HorizonMatrix(geo.lng, geo.lat);
  VECTOR3 zh = HorizonRot(l2h, rp, r, _V(0, 0, 1));
  // With the nose within kVerticalNose of straight up or down the heading is that of the vessel's belly: a
  // vessel standing on its tail (a launcher on its pad, a part on its base) gets the heading its belly shows.
  if (!(std::fabs(zh.x) > kVerticalNose || std::fabs(zh.z) > kVerticalNose)) zh = HorizonRot(l2h, rp, r, _V(0, -1, 0));
  a.heading = posangle(std::atan2(zh.x, zh.z));
  // posangle of a tiny negative angle rounds to 2π itself, outside [0, 2π).
  if (a.heading >= PI2) a.heading = 0.0;
  return a;
}

Airspeed AirspeedVectors(const MATRIX3 &r, const PlanetPose &planet, const VECTOR3 &rel_pos, const VECTOR3 &rel_vel,
                         const VECTOR3 &wind) {
  Airspeed a;
  // Must come first, as the other three vectors are this one turned into their frames.
  a.global = rel_vel - SurfaceVelocity(planet, rel_pos) - wind;
  a.local = tmul(r, a.global);
  a.planet = tmul(planet.rp, a.global);
  const Geo geo = PlanetLocalToGeo(tmul(planet.rp, rel_pos));
  a.horizon = mul(HorizonMatrix(geo.lng, geo.lat), a.planet);
  return a;
}

// The minus sign makes the angle positive when the vessel moves toward its belly: v = (0,-10,100)
// gives atan2(10,100), about 0.1 rad.
double AngleOfAttack(const VECTOR3 &v) { return (v.y == 0.0 && v.z == 0.0) ? 0.0 : std::atan2(-v.y, v.z); }

double SlipAngle(const VECTOR3 &v) { return (v.x == 0.0 && v.z == 0.0) ? 0.0 : std::atan2(-v.x, v.z); }

}  // namespace sim::phys
