/*
 * Declares the command-line options of a dispersed set to CLI11 and turns what was parsed into a
 * DispersionOptions. Add binds each option to a member that CLI11 fills during the parse, so the
 * object must outlive the parse and Finish is to run after it. The numeric counts are
 * range-checked while parsing; the seed, the slice and the combinations of options are checked in
 * Finish, which throws UsageError.
 */
#include "dispersion_options.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "numbers.h"
#include "options.h"

namespace runner {

namespace {

// A check for CLI11: a whole number from `lo` to `hi`, in decimal digits (CLI11's own reading would also take
// "0x10").
std::function<std::string(const std::string &)> WholeIn(unsigned long long lo, unsigned long long hi) {
  // The bounds are captured by value because CLI11 runs the check long after WholeIn has returned.
  // An empty string means the value is accepted; other text is the error shown.
  return [lo, hi](const std::string &text) -> std::string {
    const auto v = ParseDigits(text);
    if (v && *v >= lo && *v <= hi) return "";
    return "wanted a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not \"" + text + "\"";
  };
}

}  // namespace

void DispersionCommandLine::Add(CLI::App &app) {
  // The check refuses 0, so Finish can read a count above 0 as "the option was given".
  app.add_option("--dispersion", count_,
                 "fly N copies of the scenario, each with its start, atmosphere and timed inputs drawn from the "
                 "spreads (--spreads), on every core, and sum up where they land")
      ->type_name("N")
      ->check(WholeIn(1, 100000000));
  // Kept as text, so that an empty string means "not given" and 0 stays a usable seed.
  app.add_option("--seed", seed_,
                 "seed of a dispersed set (a whole number); flight k of it draws from (seed, k), whatever the "
                 "number of --jobs or --samples slices (default 1)")
      ->type_name("SEED");
  app.add_option("--jobs", jobs_, "worker processes of a dispersed set (default: one per core)")
      ->type_name("N")
      ->check(WholeIn(1, 4096));
  app.add_option("--spreads", spreads_,
                 "the spreads of a dispersed set (default: Config/KQ2Sim/Dispersion.cfg of the root folder)")
      ->type_name("FILE");
  app.add_option("--samples", samples_,
                 "fly only flights A to B-1 of the --dispersion N (a slice for one machine of many; --merge joins "
                 "the slices' --results)")
      ->type_name("A:B");
  app.add_option("--results", results_,
                 "write a CSV row per dispersed flight: seed, flight, where it landed, touchdown speed, peak load, "
                 "drogue and mains altitude, promises met")
      ->type_name("FILE.csv");
  // One or more files; -1 lifts the upper limit.
  app.add_option("--merge", merge_,
                 "sum up the --results files of the slices of one dispersed set instead of flying (with --plot: "
                 "its picture; the nominal flight of --mission is flown for the ground track)")
      ->type_name("FILE.csv ...")
      ->expected(1, -1);
}

void DispersionCommandLine::Finish(DispersionOptions &o) const {
  o.count = count_;
  o.jobs = jobs_;
  o.spreads = spreads_;
  o.results = results_;
  for (const std::string &m : merge_) o.merge.emplace_back(m);
  // Without --seed, o.seed keeps the value it came with.
  if (!seed_.empty()) {
    const auto seed = ParseDigits(seed_);
    if (!seed) throw UsageError("--seed \"" + seed_ + "\" is not a whole number 0 or more");
    o.seed = *seed;
  }
  if (!o.merge.empty() && o.count > 0) throw UsageError("--merge sums up flights already flown: not with --dispersion");
  const bool flying = o.count > 0;
  // Neither flying nor merging: an option that would have no effect is refused, and the first one
  // given in this order is named.
  if (!flying && o.merge.empty()) {
    for (const auto &[given, name] : {std::pair{!seed_.empty(), "--seed"},
                                      {jobs_ > 0, "--jobs"},
                                      {!spreads_.empty(), "--spreads"},
                                      {!samples_.empty(), "--samples"},
                                      {!results_.empty(), "--results"}}) {
      if (given) throw UsageError(std::string(name) + " is an option of a dispersed set: it needs --dispersion N");
    }
  }
  // --results is not refused here, so it may accompany --merge.
  if (!o.merge.empty() && (!samples_.empty() || jobs_ > 0 || !spreads_.empty() || !seed_.empty()))
    throw UsageError("--merge takes the set as its files have it: no --seed, --jobs, --spreads or --samples");
  if (!samples_.empty()) {
    const auto colon = samples_.find(':');
    const auto a = colon == std::string::npos ? std::nullopt : ParseDigits(samples_.substr(0, colon));
    const auto b = colon == std::string::npos ? std::nullopt : ParseDigits(samples_.substr(colon + 1));
    if (!a || !b) throw UsageError("--samples \"" + samples_ + "\" is not A:B, two whole numbers");
    // The count is above 0 here, since the checks above have thrown otherwise. With --dispersion
    // 1000, 0:250 gives flights 0 to 249, while 250:250 is refused as empty.
    if (!(*a < *b) || *b > static_cast<unsigned long long>(o.count))
      throw UsageError("--samples " + samples_ + ": wanted 0 <= A < B <= " + std::to_string(o.count) +
                       " (flights A to B-1 of --dispersion " + std::to_string(o.count) + ")");
    // Both ends are at most o.count by now, so the casts to long lose nothing.
    o.slice = std::pair<long, long>(static_cast<long>(*a), static_cast<long>(*b));
  }
}

}  // namespace runner
