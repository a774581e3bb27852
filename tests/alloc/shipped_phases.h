// The shipped scenarios flown into the phases of a flight that the allocation test and the benchmarks look
// at: the capsule idle in orbit, and the default mission (trunk released at 1 s, chutes armed at 2 s) during
// entry, under the drogue, under the mains and landed; and the docking scenario with its ring retracting.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "sim/vessel/vessel.h"
#include "sim/world/world.h"

namespace kq2phase {

enum class Phase { kOrbitIdle, kReentry, kDrogue, kMains, kLanded };
inline constexpr Phase kAllPhases[] = {Phase::kOrbitIdle, Phase::kReentry, Phase::kDrogue, Phase::kMains,
                                       Phase::kLanded};
const char *Name(Phase p);

// The simulator's root folder of the build, and a World on it that logs to /dev/null.
std::filesystem::path Root();
std::unique_ptr<sim::World> NewWorld(double dt = 0.02);

// A World flying a shipped scenario, in phase `p`, its capsule KQ2-1 in `capsule`.
std::unique_ptr<sim::World> FlyInto(Phase p, ::Vessel **capsule = nullptr);

// A World flying Docking.scn with the crew's keys (nose cone open, ring out, captured at the extended ring),
// the ring retracting from the step after the capture: the capsule KQ2-1 (in `capsule`) is undocked and docked
// again at the moved port in every step for the next 10 s.
std::unique_ptr<sim::World> FlyIntoRingRetraction(::Vessel **capsule = nullptr);
inline constexpr int kRingTravelSteps = 500;  // [steps of 0.02 s] the ring's whole travel, 10 s

// Every scenario shipped under Scenarios/KQ2, in name order.
std::vector<std::filesystem::path> ShippedScenarios();

}  // namespace kq2phase
