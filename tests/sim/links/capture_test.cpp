// Automatic capture: who scans, which vessels are candidates, and the per-port state machine.
#include "sim/links/capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace sim::links {
namespace {

// Two distinct vessel handles; only compared.
int vessel_a, vessel_b;
const OBJHANDLE kA = &vessel_a;
const OBJHANDLE kB = &vessel_b;

// My port at the origin, the target port `gap` away, my vessel moving with `vel` relative to the target.
CaptureSample Sample(const VECTOR3 &gap, const VECTOR3 &vel) {
  CaptureSample s;
  s.port_me = _V(6.7e6, 0, 0);
  s.port_target = s.port_me + gap;
  s.vel_target = _V(0, 7700, 0);
  s.vel_me = s.vel_target + vel;
  s.dir_me = _V(0, 0, 1);
  return s;
}

struct RangeCase {
  double distance;  // [m]
  bool captured;
};

class LinksCaptureRange : public ::testing::TestWithParam<RangeCase> {};

// Closing, then stopped by the contact and drifting back a little: docked only within 0.5 m.
TEST_P(LinksCaptureRange, CapturedOnlyWithinHalfAMetre) {
  const RangeCase c = GetParam();
  PortCapture port;
  const VECTOR3 gap = unit(_V(1, -2, 2)) * c.distance;
  EXPECT_EQ(port.Check(kA, 0, Sample(gap, gap * 0.1)), c.captured ? Verdict::kPending : Verdict::kNone);
  EXPECT_EQ(port.Check(kA, 0, Sample(gap, gap * -0.001)), c.captured ? Verdict::kDock : Verdict::kNone);
  EXPECT_FALSE(port.Pending());
}

INSTANTIATE_TEST_SUITE_P(Distances, LinksCaptureRange,
                         ::testing::Values(RangeCase{0.0001, true}, RangeCase{0.3, true}, RangeCase{0.49, true},
                                           RangeCase{0.51, false}, RangeCase{0.6, false}, RangeCase{40, false}));

TEST(LinksCapture, NoDockWhileStillClosingThenDockOnceThePortsHavePassed) {
  // My port runs along z at 0.1 m/s towards the target port, 0.1 m off to the side, one check per 0.02 s
  // frame. It is pending from when it comes within 0.5 m (|z| < sqrt(0.24)) until the closest approach;
  // the first frame past it (z > 0, at k = 501 since z = -1.001 + 0.002 k) docks.
  PortCapture port;
  int first_pending = -1, docked = -1;
  for (int k = 0; k <= 600 && docked < 0; ++k) {
    const double z = -1.001 + 0.002 * k;  // [m] my port relative to the target's
    CaptureSample s;
    s.port_me = _V(0.1, 0, z);
    s.vel_me = _V(0, 0, 0.1);
    switch (port.Check(kA, 0, s)) {
      case Verdict::kPending:
        if (first_pending < 0) first_pending = k;
        EXPECT_LE(z, 0.0) << "frame " << k;
        break;
      case Verdict::kDock:
        docked = k;
        break;
      case Verdict::kNone:
        EXPECT_GE(std::hypot(0.1, z), 0.5) << "frame " << k;
        break;
    }
  }
  // First pending: -1.001 + 0.002 k > -sqrt(0.24) = -0.489898, k > 255.55.
  EXPECT_EQ(first_pending, 256);
  EXPECT_EQ(docked, 501);
}

TEST(LinksCapture, StandingStillWithinRangeStaysPending) {
  // (V_me - V_tgt)·(p_tgt - p_me) = 0 counts as closing.
  PortCapture port;
  for (int k = 0; k < 100; ++k) EXPECT_EQ(port.Check(kA, 0, Sample(_V(0, 0, 0.2), _V(0, 0, 0))), Verdict::kPending);
}

TEST(LinksCapture, MovingApartWithoutAnApproachNeverDocks) {
  PortCapture port;
  for (double d = 0.05; d < 0.6; d += 0.05) {
    EXPECT_EQ(port.Check(kA, 0, Sample(_V(0, 0, d), _V(0, 0, -0.1))), Verdict::kNone);
  }
}

TEST(LinksCapture, LeavingTheRangeClearsTheMark) {
  PortCapture port;
  EXPECT_EQ(port.Check(kA, 0, Sample(_V(0, 0, 0.4), _V(0, 0, 0.1))), Verdict::kPending);
  EXPECT_EQ(port.Check(kA, 0, Sample(_V(0, 0, 0.55), _V(0, 0, -0.1))), Verdict::kNone);
  EXPECT_FALSE(port.Pending());
  EXPECT_EQ(port.Check(kA, 0, Sample(_V(0, 0, 0.45), _V(0, 0, -0.1))), Verdict::kNone);
}

TEST(LinksCapture, TheMarkBelongsToOnePairOfPorts) {
  PortCapture port;
  EXPECT_EQ(port.Check(kA, 1, Sample(_V(0, 0, 0.3), _V(0, 0, 0.1))), Verdict::kPending);
  // The other vessel, and another port of the same vessel, receding within range: no dock on A:1's mark.
  EXPECT_EQ(port.Check(kB, 1, Sample(_V(0, 0, 0.3), _V(0, 0, -0.1))), Verdict::kNone);
  EXPECT_EQ(port.Check(kA, 0, Sample(_V(0, 0, 0.3), _V(0, 0, -0.1))), Verdict::kNone);
  // Another pair out of range leaves the mark alone.
  EXPECT_EQ(port.Check(kB, 0, Sample(_V(0, 0, 3), _V(0, 0, -0.1))), Verdict::kNone);
  EXPECT_EQ(port.PendingTarget(), kA);
  EXPECT_EQ(port.PendingPort(), 1u);
  EXPECT_EQ(port.Check(kA, 1, Sample(_V(0, 0, 0.3), _V(0, 0, -0.1))), Verdict::kDock);

  // An approach on another pair moves the mark there.
  EXPECT_EQ(port.Check(kA, 1, Sample(_V(0, 0, 0.3), _V(0, 0, 0.1))), Verdict::kPending);
  EXPECT_EQ(port.Check(kB, 2, Sample(_V(0, 0, 0.3), _V(0, 0, 0.1))), Verdict::kPending);
  EXPECT_EQ(port.Check(kA, 1, Sample(_V(0, 0, 0.3), _V(0, 0, -0.1))), Verdict::kNone);
  EXPECT_EQ(port.Check(kB, 2, Sample(_V(0, 0, 0.3), _V(0, 0, -0.1))), Verdict::kDock);
}

TEST(LinksCapture, UndefinedStatesNeverCapture) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (DockMode mode : {DockMode::k2010, DockMode::kLegacy}) {
    PortCapture port;
    EXPECT_EQ(port.Check(kA, 0, Sample(_V(0, 0, 0.3), _V(0, 0, 0.1)), mode),
              mode == DockMode::k2010 ? Verdict::kPending : Verdict::kDock);
    port.Clear();
    EXPECT_EQ(port.Check(kA, 0, Sample(_V(0, nan, 0.3), _V(0, 0, 0.1)), mode), Verdict::kNone);
    EXPECT_EQ(port.Check(kA, 0, Sample(_V(0, 0, 0.3), _V(nan, 0, 0)), mode), Verdict::kNone);
    EXPECT_FALSE(port.Pending());
  }
}

TEST(LinksCaptureLegacy, DocksOnContactUnlessBackingAway) {
  struct Case {
    double distance;  // [m]
    double along;     // [m/s] my velocity relative to the target along my port direction
    Verdict expected;
  };
  const Case cases[] = {
      {0.3, 0.1, Verdict::kDock},     {0.3, 0.0, Verdict::kDock},     {0.3, -0.005, Verdict::kDock},
      {0.3, -0.02, Verdict::kNone},   {0.49, 0.1, Verdict::kDock},    {0.51, 0.1, Verdict::kNone},
      {0.3, -0.0099, Verdict::kDock}, {0.3, -0.0101, Verdict::kNone},
  };
  for (const Case &c : cases) {
    PortCapture port;
    // The gap lies across the port direction so that only the speed along it matters.
    CaptureSample s = Sample(_V(c.distance, 0, 0), _V(0, 0, c.along));
    s.dir_me = _V(0, 0, 2);
    EXPECT_EQ(port.Check(kA, 0, s, DockMode::kLegacy), c.expected) << c.distance << " m, " << c.along << " m/s";
  }
}

TEST(LinksCaptureScan, WhoMayScan) {
  struct Case {
    bool freeflight;
    size_t docks;
    double simt, last_undock;  // [s]
    bool expected;
  };
  const Case cases[] = {
      {true, 1, 0.0, kNeverUndocked, true}, {false, 1, 50, kNeverUndocked, false}, {true, 0, 50, kNeverUndocked, false},
      {true, 2, 11.0, 10.0, false},         {true, 2, 11.02, 10.0, true},          {true, 2, 10.5, 10.0, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(MayScan(c.freeflight, c.docks, c.simt, c.last_undock), c.expected)
        << c.freeflight << " " << c.docks << " " << c.simt << " " << c.last_undock;
  }
}

TEST(LinksCaptureScan, CandidateDistance) {
  struct Case {
    double distance, size_me, size_other;  // [m]
    bool expected;
  };
  const Case cases[] = {
      // Small vessels: sizes + 1000 m.
      {1009.9, 5, 5, true},
      {1010.1, 5, 5, false},
      // Large ones: 1.5 (sizes) wins beyond 2000 m of combined size.
      {4400, 1500, 1500, true},
      {4600, 1500, 1500, false},
      {std::numeric_limits<double>::quiet_NaN(), 5, 5, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(CandidateInRange(c.distance, c.size_me, c.size_other), c.expected) << c.distance;
  }
}

TEST(LinksCaptureScan, OneOtherVesselPerFrameInTurn) {
  ScanCursor cursor;
  std::vector<size_t> seen;
  for (int i = 0; i < 7; ++i) seen.push_back(cursor.Next(4, 1));
  EXPECT_EQ(seen, (std::vector<size_t>{0, 2, 3, 0, 2, 3, 0}));
  // A vessel deleted from the list: the cursor wraps within the new count.
  EXPECT_EQ(cursor.Next(2, 1), 0u);
  EXPECT_EQ(cursor.Next(2, 1), 0u);

  ScanCursor alone;
  EXPECT_EQ(alone.Next(1, 0), ScanCursor::npos);
  EXPECT_EQ(alone.Next(0, 0), ScanCursor::npos);
}

}  // namespace
}  // namespace sim::links
