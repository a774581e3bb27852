/*
 * Decides when a vessel scans, which vessel it looks at and whether two ports dock. Only
 * ScanCursor and PortCapture carry state from one call to the next.
 */
#include "sim/links/capture.h"

#include <cmath>

namespace sim::links {

bool MayScan(bool freeflight, size_t dock_count, double simt, double last_undock) {
  return freeflight && dock_count > 0 && simt - last_undock > kUndockQuietTime;
}

bool CandidateInRange(double distance, double size_me, double size_other) {
  const double sizes = size_me + size_other;  // [m]
  // The 1000 m margin is the wider limit until the sizes sum to 2000 m: a sum of 100 m gives 1100
  // m, one of 3000 m gives 4500 m.
  return distance < 1.5 * sizes || distance < sizes + 1000.0;
}

size_t ScanCursor::Next(size_t count, size_t self) {
  // Without this exit the loop below would never end for a lone vessel.
  if (count == 0 || (count == 1 && self == 0)) return npos;
  size_t i = last_;
  do {
    // With count 3 and self 1 the calls give 0, 2, 0. Testing against `count` also wraps a cursor
    // left beyond a list that has shrunk.
    i = (i == npos || i + 1 >= count) ? 0 : i + 1;
  } while (i == self);
  last_ = i;
  return i;
}

Verdict PortCapture::Check(OBJHANDLE target, unsigned target_port, const CaptureSample &s, DockMode mode) {
  const bool this_pair = pending_ && target_ == target && target_port_ == target_port;
  const VECTOR3 gap = s.port_target - s.port_me;  // [m]
  const double distance = length(gap);
  // NaN compares false here, so an undefined pose never captures.
  if (!(distance < kCaptureRange)) {
    // Other pairs out of range must not erase this port's mark.
    if (this_pair) Clear();
    return Verdict::kNone;
  }
  const VECTOR3 closing_vel = s.vel_me - s.vel_target;  // [m/s]

  if (mode == DockMode::kLegacy) {
    const double ld = length(s.dir_me);
    const double along = ld > 0 ? dotp(closing_vel, s.dir_me) / ld : 0.0;  // [m/s]
    if (along < -kLegacyBackingSpeed || std::isnan(along)) return Verdict::kNone;
    Clear();
    return Verdict::kDock;
  }

  const double approach = dotp(closing_vel, gap);  // [m^2/s]
  if (std::isnan(approach)) return Verdict::kNone;
  // Only the sign matters. With a gap of 0.3 m, closing at 0.1 m/s gives 0.03 and marks the pair;
  // rebounding at 0.05 m/s gives -0.015 and docks it. Ports at rest give 0 and stay pending.
  if (approach >= 0) {
    pending_ = true;
    target_ = target;
    target_port_ = target_port;
    return Verdict::kPending;
  }
  if (this_pair) {
    Clear();
    return Verdict::kDock;
  }
  return Verdict::kNone;
}

void PortCapture::Clear() {
  pending_ = false;
  target_ = nullptr;
  target_port_ = 0;
}

}  // namespace sim::links
