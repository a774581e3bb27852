/*
 * Finds bases in a vector the caller owns and keeps the record of which vessel stands on which
 * pad. ReportTouchdown turns a landing place into a pad by measuring its distance to each
 * PadPosition, and the other pad functions work on the occupant entries alone. occupant must
 * already run parallel to pads, since nothing here sizes it. A base's handle is its element's
 * address, so it holds only while the vector does not reallocate.
 */
#include "sim/vessel/surface_base.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// A vessel at rest this close to a pad's centre stands on it [m].
constexpr double kPadRadius = 30;

// The angle between two places on the sphere [rad], by the haversine form, exact for places metres apart.
double ArcBetween(double lng1, double lat1, double lng2, double lat2) {
  const double s_lat = std::sin(0.5 * (lat2 - lat1)), s_lng = std::sin(0.5 * (lng2 - lng1));
  const double h = s_lat * s_lat + std::cos(lat1) * std::cos(lat2) * s_lng * s_lng;
  // Rounding can lift h just above 1 for opposite places, where asin would give NaN.
  return 2.0 * std::asin(std::sqrt((std::min)(1.0, h)));
}

}  // namespace

SurfaceBase *FindBase(std::vector<SurfaceBase> &bases, const void *handle) {
  for (SurfaceBase &b : bases) {
    if (&b == handle) return &b;
  }
  return nullptr;
}

SurfaceBase *FindBase(std::vector<SurfaceBase> &bases, const std::string &name) {
  for (SurfaceBase &b : bases) {
    if (b.name == name) return &b;
  }
  return nullptr;
}

phys::Geo PadPosition(const SurfaceBase &base, size_t pad, double radius) {
  phys::Geo g{base.lng, base.lat, radius};
  if (pad < base.pads.size()) {
    // A degree of longitude shrinks with cos(lat): at 60 degrees north, z = 1000 m adds 2000 /
    // radius.
    g.lng += base.pads[pad].z / (radius * std::cos(base.lat));
    g.lat -= base.pads[pad].x / radius;
  }
  return g;
}

SurfaceBase *NearestBase(std::vector<SurfaceBase> &bases, const VECTOR3 &planet_pos, double radius) {
  SurfaceBase *best = nullptr;
  double best_d2 = 0;
  for (SurfaceBase &b : bases) {
    // With every base at the same radius, straight-line distance ranks them as the angle does,
    // whatever the vessel's altitude.
    const VECTOR3 p = phys::GeoToPlanetLocal({b.lng, b.lat, 1.0}) * radius;
    const double d2 = length2(p - planet_pos);
    if (!best || d2 < best_d2) {
      best = &b;
      best_d2 = d2;
    }
  }
  return best;
}

int PadOf(const SurfaceBase &base, const ::Vessel *v) {
  for (size_t i = 0; i < base.occupant.size(); ++i) {
    // Without the test of v, a null vessel would match the first free pad.
    if (v && base.occupant[i] == v) return static_cast<int>(i);
  }
  return -1;
}

void OccupyPad(SurfaceBase &base, size_t pad, const ::Vessel *v) {
  if (pad < base.occupant.size()) base.occupant[pad] = v;
}

int ReportTouchdown(SurfaceBase &base, const ::Vessel *v, double lng, double lat, double radius) {
  for (size_t i = 0; i < base.pads.size(); ++i) {
    const phys::Geo p = PadPosition(base, i, radius);
    // The first pad in range wins, not the nearest: 25 m from pad 0 and 15 m from pad 1 gives pad
    // 0.
    if (ArcBetween(lng, lat, p.lng, p.lat) * radius >= kPadRadius) continue;
    for (size_t k = 0; k < base.occupant.size(); ++k) {
      if (k != i && base.occupant[k] == v) base.occupant[k] = nullptr;
    }
    base.occupant[i] = v;
    return static_cast<int>(i);
  }
  return -1;
}

void ReleasePads(SurfaceBase &base, const ::Vessel *v) {
  for (const ::Vessel *&o : base.occupant) {
    if (o == v) o = nullptr;
  }
}

}  // namespace sim
