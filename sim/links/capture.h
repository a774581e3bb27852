// Automatic capture of two free docking ports, run after every step. Nothing here checks alignment or
// relative speed: two ports are captured by distance and by the sense of the approach alone.
//
// Per frame each vessel that may scan (MayScan) looks at one other vessel (ScanCursor), skips it unless it is
// a candidate (CandidateInRange), and then calls PortCapture::Check of its own free port for each free port of
// that vessel. A kDock verdict asks the World for Dock(other, my port, its port, 0).
#pragma once

#include <OrbiterAPI.h>

#include <cstddef>
#include <limits>

namespace sim::links {

enum class DockMode {
  kLegacy = 0,  // docks on contact unless backing away
  k2010 = 1,    // the default: marks the port on the approach, docks once the approach has stopped
};

constexpr double kCaptureRange = 0.5;         // [m] between the ports' global reference points
constexpr double kUndockQuietTime = 1.0;      // [s] after an undock before the vessel scans again
constexpr double kLegacyBackingSpeed = 0.01;  // [m/s] along my port direction that keeps a legacy capture off
constexpr double kNeverUndocked = -std::numeric_limits<double>::infinity();

// A vessel scans for capture while in free flight, with docks, more than kUndockQuietTime after its last
// undock (`last_undock` is kNeverUndocked for none).
bool MayScan(bool freeflight, size_t dock_count, double simt, double last_undock);

// The other vessel, at `distance` between the two origins [m], is close enough for its ports to be compared:
// distance < 1.5 (size_me + size_other) or distance < size_me + size_other + 1000 m.
bool CandidateInRange(double distance, double size_me, double size_other);

// Round robin over the vessel list: each call gives the next index after the last one, skipping `self`, and
// wrapping at `count`; `npos` when there is no other vessel.
class ScanCursor {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);
  size_t Next(size_t count, size_t self);

 private:
  size_t last_ = npos;
};

// One pair of ports as seen this frame, in global coordinates.
struct CaptureSample {
  VECTOR3 port_me = {{0, 0, 0}};      // my port's reference point [m]
  VECTOR3 port_target = {{0, 0, 0}};  // the target port's reference point [m]
  VECTOR3 vel_me = {{0, 0, 0}};       // my vessel's velocity [m/s]
  VECTOR3 vel_target = {{0, 0, 0}};   // the target vessel's velocity [m/s]
  VECTOR3 dir_me = {{0, 0, 1}};       // my port direction (used by kLegacy only)
};

enum class Verdict {
  kNone,     // nothing to do
  kPending,  // within range and still closing: marked
  kDock,     // dock this pair now
};

// The capture state of one of my ports. In k2010 a port within kCaptureRange of a target port while
// closing, (V_me - V_tgt)·(p_tgt - p_me) >= 0, is marked pending for that target port; a later frame that
// finds the same pair within range and no longer closing docks it. Leaving the range clears the mark, and
// so do a kDock verdict and Clear(). The mark belongs to one (vessel, port) pair: checking another pair
// within range while closing moves it there, and another pair never docks on it.
class PortCapture {
 public:
  // Called once per frame for each free port of the vessel scanned this frame. `target` and `target_port`
  // name the pair; they are compared, never used.
  Verdict Check(OBJHANDLE target, unsigned target_port, const CaptureSample &s, DockMode mode = DockMode::k2010);
  // Forget the mark (the port was docked, deleted or redefined).
  void Clear();

  bool Pending() const { return pending_; }
  OBJHANDLE PendingTarget() const { return pending_ ? target_ : nullptr; }
  unsigned PendingPort() const { return target_port_; }

 private:
  bool pending_ = false;
  OBJHANDLE target_ = nullptr;
  unsigned target_port_ = 0;
};

}  // namespace sim::links
