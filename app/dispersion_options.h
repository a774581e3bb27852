// The dispersed set's part of kq2sim's command line: how many flights, their seed, the slice of them this run
// flies, on how many processes, with which spreads, where their results go, and the slices to merge instead.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace runner {

struct DispersionOptions {
  long count = 0;                              // --dispersion N; 0: one flight, as it is
  std::uint64_t seed = 1;                      // of the whole set; every flight draws from (seed, its number)
  int jobs = 0;                                // worker processes; 0: one per core this process may run on
  std::filesystem::path spreads;               // empty: <root>/Config/KQ2Sim/Dispersion.cfg, else built in
  std::optional<std::pair<long, long>> slice;  // --samples A:B, flights A to B-1 of the N; none: all of them
  std::filesystem::path results;               // a CSV row per flight; empty: none
  std::vector<std::filesystem::path> merge;    // result files of slices, summed up instead of flying
  bool Active() const { return count > 0 || !merge.empty(); }
};

// Add declares the options, Finish turns what was given into `options` (throws UsageError for what it cannot
// use).
class DispersionCommandLine {
 public:
  void Add(CLI::App &app);
  void Finish(DispersionOptions &options) const;

 private:
  long count_ = 0;
  std::string seed_, samples_, spreads_, results_;
  int jobs_ = 0;
  std::vector<std::string> merge_;
};

}  // namespace runner
