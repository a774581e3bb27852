/*
 * Steps simulator worlds from a shipped scenario to a chosen point of the flight, so that a caller
 * can measure from there on. Both flying functions take a World from NewWorld, load the scenario,
 * look up KQ2-1, send the crew's keys and step until their condition holds, throwing once a time
 * limit is passed. The World comes back between two steps, ready for the caller's next Step().
 */
#include "tests/alloc/shipped_phases.h"

#include <algorithm>
#include <stdexcept>

namespace kq2phase {

namespace {

// Where each phase of the default mission is well under way [m above the mean radius]: deep in the entry's
// heating, the drogue out (below 13.7 km), the mains open (below 3 km).
constexpr double kReentryAltitude = 60e3, kDrogueAltitude = 10e3, kMainsAltitude = 1500;
constexpr double kLandedRest = 10;   // [s] on the ground before the landed phase counts
constexpr double kMaxFlight = 3000;  // [s]
constexpr double kMaxCapture = 60;   // [s] the ring captures at about 28 s

}  // namespace

// The step allocation test uses these as names of its parameterised cases, so they must stay
// distinct and hold only letters, digits and underscores.
const char *Name(Phase p) {
  switch (p) {
    case Phase::kOrbitIdle:
      return "orbit_idle";
    case Phase::kReentry:
      return "reentry";
    case Phase::kDrogue:
      return "drogue";
    case Phase::kMains:
      return "mains";
    case Phase::kLanded:
      break;
  }
  return "landed";
}

std::filesystem::path Root() { return KQ2_ROOT_DIR; }

// The ring's step count in the header, 500 steps for 10 s, holds only at the default dt of 0.02.
std::unique_ptr<sim::World> NewWorld(double dt) {
  sim::WorldConfig config;
  config.root = Root();
  config.log_file = "/dev/null";
  config.dt = dt;
  return std::make_unique<sim::World>(config);
}

std::unique_ptr<sim::World> FlyInto(Phase p, ::Vessel **capsule) {
  std::unique_ptr<sim::World> w = NewWorld();
  const bool orbit = p == Phase::kOrbitIdle;
  // The four phases of the descent share one scenario, so a later phase is reached by flying
  // through the earlier ones.
  w->LoadScenario(Root() / (orbit ? "Scenarios/KQ2/Orbit.scn" : "Scenarios/KQ2/Descent.scn"));
  ::Vessel *v = w->Find("KQ2-1");
  if (!v) throw std::runtime_error("no KQ2-1 in the shipped scenario");
  if (capsule) *capsule = v;
  bool keys[2] = {false, false};
  double landed_at = -1;  // [s]
  // Has to be asked before every step: for the landed phase it also notes the time of the first
  // contact. Landed first seen at 600 s, say, gives true from 610 s on.
  auto arrived = [&] {
    const double alt = v->GetAltitude();
    switch (p) {
      case Phase::kOrbitIdle:
        return w->SimTime() >= 1.0;
      case Phase::kReentry:
        return alt < kReentryAltitude;
      case Phase::kDrogue:
        return alt < kDrogueAltitude;
      case Phase::kMains:
        return alt < kMainsAltitude;
      case Phase::kLanded:
        // landed_at is set once and not cleared, so the wait runs from the first contact even if
        // Landed() turns false again.
        if (v->Landed() && landed_at < 0) landed_at = w->SimTime();
        return landed_at >= 0 && w->SimTime() >= landed_at + kLandedRest;
    }
    return true;
  };
  while (!arrived()) {
    if (w->SimTime() > kMaxFlight) throw std::runtime_error(std::string("never reached phase ") + Name(p));
    // A flag is set only when the key is answered with 1; until then the key is sent again before
    // each further step. The orbit scenario gets neither key.
    if (!orbit && !keys[0] && w->SimTime() >= 1.0) keys[0] = w->SendKey(OAPI_KEY_M) == 1;
    if (!orbit && !keys[1] && w->SimTime() >= 2.0) keys[1] = w->SendKey(OAPI_KEY_L) == 1;
    w->Step();
  }
  return w;
}

std::unique_ptr<sim::World> FlyIntoRingRetraction(::Vessel **capsule) {
  std::unique_ptr<sim::World> w = NewWorld();
  w->LoadScenario(Root() / "Scenarios/KQ2/Docking.scn");
  ::Vessel *v = w->Find("KQ2-1");
  if (!v) throw std::runtime_error("no KQ2-1 in the shipped scenario");
  if (capsule) *capsule = v;
  while (w->SimTime() < 1.0) w->Step();
  if (w->SendKey(OAPI_KEY_B) != 1) throw std::runtime_error("the nose cone does not open");
  w->Step();
  if (w->SendKey(OAPI_KEY_V) != 1) throw std::runtime_error("the ring does not extend");
  while (!v->Docked()) {
    if (w->SimTime() > kMaxCapture) throw std::runtime_error("the ring never captured the target's port");
    w->Step();
  }
  // The same key that extended the ring, sent now that the capsule is docked. No step follows
  // here, so the caller's first Step() is the first after the key.
  if (w->SendKey(OAPI_KEY_V) != 1) throw std::runtime_error("the ring does not retract");
  return w;
}

std::vector<std::filesystem::path> ShippedScenarios() {
  std::vector<std::filesystem::path> out;
  for (const auto &e : std::filesystem::directory_iterator(Root() / "Scenarios/KQ2")) {
    if (e.path().extension() == ".scn") out.push_back(e.path());
  }
  // directory_iterator gives its entries in no specified order.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace kq2phase
