// Dispersed flights: N copies of one scenario, each with its start, its atmosphere and its timed inputs drawn
// from the spreads, flown on every core by worker processes (a World is one per process), and summed up: where
// they land (the mean point, the 1-sigma and 3-sigma ellipses along and across the track), the worst cases and
// the share that kept every promise. Flight k of a set draws from its own generator keyed by (seed, k), so a
// flight is the same whichever process flies it and in whichever slice (--samples) of the set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "options.h"

namespace runner {

// One standard deviation of each thing a flight draws (see Config/KQ2Sim/Dispersion.cfg); 0: not drawn.
struct Spreads {
  double position_along = 200, position_across = 200, position_radial = 100;  // [m]
  double velocity_along = 1, velocity_across = 1, velocity_radial = 1;        // [m/s]
  double attitude = 1;                                                        // [deg] about each axis
  double rate = 0.01;                                                         // [deg/s] about each axis
  double propellant = 0.02;                                                   // [] of each tank's mass
  double ballast_min = 0, ballast_max = 0;                                    // [kg] evenly; max 0: none
  double density = 0.05;                                                      // [] of the log of the factor
  double key_time = 0.5;                                                      // [s]
};

// The spreads of a file of "name value" lines (';' comments); those it leaves out are 0, not drawn for (the
// built-in ones are a set's without any file). Throws UsageError "file:line: ..." for a line it cannot read
// or a spread beyond what a flight flies with, and "--spreads: cannot read FILE: why" for no regular file.
Spreads ReadSpreads(const std::filesystem::path &file);
// The same of a file's text; `label` names it in messages.
Spreads SpreadsOfText(const std::string &text, const std::string &label);

// The draws of flight `flight` of the set `seed`: splitmix64 keyed by both, uniform numbers of 53 bits, normal
// ones by the Box-Muller transform. The same on every machine and library.
class FlightRandom {
 public:
  FlightRandom(std::uint64_t seed, std::uint64_t flight);
  std::uint64_t Next();
  double Uniform();  // [0, 1)
  double Normal();   // mean 0, standard deviation 1

 private:
  std::uint64_t state_;
};

// The timed keys and input answers moved by normal draws of `spread` [s] (none for 0), kept at 0 or later and in
// time order. Those of the same time move together, so that an answer still follows the key that opened its box.
void ShiftTimedInputs(std::vector<TimedKey> &keys, std::vector<TimedInput> &inputs, double spread, FlightRandom &rng);

// What one flight of a set came to: a row of the results file.
struct FlightResult {
  std::uint64_t seed = 0;                                 // of the set
  long flight = 0;                                        // its number in the set
  double entry_latitude = 0, entry_longitude = 0;         // [deg] where it started
  std::optional<double> latitude, longitude;              // [deg] where it came down
  std::optional<double> touchdown_speed;                  // [m/s]
  std::optional<double> peak_load;                        // [g] felt acceleration
  std::optional<double> drogue_altitude, mains_altitude;  // [m]
  std::optional<double> flight_time;                      // [s] to its stop; empty: stopped at touchdown
  bool promises_met = false;
  std::string unmet;  // the promised figures not met, ';' between; or "error: ..." for a flight that failed
  // What identifies the set the flight is of, beside its seed: how many flights it has, the mission (its title,
  // or the scenario's file name), a digest of the scenario's text, and one of what the flights draw and fly by
  // (the spreads, the step, the time, the stop, the timed inputs).
  long set_flights = 0;
  std::string mission, scenario_digest, flight_digest;
};

std::string ResultsHeader();                         // with its line end
std::string ResultsRow(const FlightResult &result);  // with its line end
// The rows of results files, sorted by flight; throws UsageError for a file that is not one or holds no
// flight, for rows of different sets and for a flight given twice.
std::vector<FlightResult> ReadResults(const std::vector<std::filesystem::path> &files);
// The flights of the set of `rows` (sorted by flight) that are not among them, in words ("3, 7 to 9"); empty
// when none is missing.
std::string MissingFlights(const std::vector<FlightResult> &rows);
// The rows of one results file's text; `label` names it in messages.
std::vector<FlightResult> ResultsOfText(const std::string &text, const std::string &label);

// What a set came to.
struct SetSummary {
  long flights = 0, landed = 0, kept = 0;
  std::uint64_t seed = 0;
  double mean_latitude = 0, mean_longitude = 0;    // [deg] of the landing points
  double track_azimuth = 0;                        // [deg] from north, of the path into the mean point
  double sigma_along = 0, sigma_across = 0;        // [km] one standard deviation along and across the track
  double major = 0, minor = 0;                     // [km] the 1-sigma ellipse's semi-axes (3 sigma: three times)
  double major_azimuth = 0;                        // [deg] from north, 0..180, of the major axis
  std::vector<std::pair<double, double>> offsets;  // [km] east and north of the mean, per landed flight
  long on_land = -1;  // landed flights that came down on land (GSHHG's shorelines); -1 without them
};
SetSummary Summarize(const std::vector<FlightResult> &results);
// The summary in words, as kq2sim prints it.
void PrintSetSummary(const SetSummary &summary, const std::vector<FlightResult> &results, std::ostream &out);

// Flies the dispersed set of `options` (or sums up its --merge files), prints its summary and writes its
// results and picture. Returns the exit status: 0 when every flight kept every promise, 2 otherwise; throws
// UsageError for input it cannot fly.
int FlyDispersion(const Options &options, std::ostream &out);

// Kills the worker processes of the set being flown; safe to call from a signal handler.
void EndWorkers() noexcept;

}  // namespace runner
