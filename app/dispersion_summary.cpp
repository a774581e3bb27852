// The results of a dispersed set: its rows as text and back, and what they sum up to.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "coastlines.h"
#include "dispersion.h"
#include "numbers.h"
#include "outputs.h"
#include "sim/physics/earth.h"
#include "text.h"

namespace runner {

namespace {

// ResultsRow writes the columns in this order and ResultsOfText reads them by position, so the
// three must change together. The whole line is compared on reading, so renaming even one column
// makes files written before unreadable.
const char *const kHeader =
    "seed,flight,entry_latitude_deg,entry_longitude_deg,latitude_deg,longitude_deg,touchdown_speed_mps,"
    "peak_load_g,drogue_altitude_m,mains_altitude_m,flight_time_s,promises_met,unmet,set_flights,mission,"
    "scenario_digest,flight_digest";
// The header of the files before their rows said which set they are of.
const char *const kOldHeader =
    "seed,flight,entry_latitude_deg,entry_longitude_deg,latitude_deg,longitude_deg,touchdown_speed_mps,"
    "peak_load_g,drogue_altitude_m,mains_altitude_m,flight_time_s,promises_met,unmet";
// One more than the highest field index ResultsOfText reads, 16, and the number of names in
// kHeader.
constexpr size_t kFields = 17;
// What a results file may hold: the rows of the most flights one run flies, with room.
constexpr size_t kMaxResultsBytes = size_t{256} << 20;
// The figures a flight of the capsule can give; beyond them a row was not written by a flight.
struct Bounds {
  double lo, hi;
};
// Longitude may run a full turn either way, since Near folds it before anything is averaged.
constexpr Bounds kLatitude{-90, 90}, kLongitude{-360, 360}, kSpeed{0, 1e5}, kLoad{0, 1e4}, kAltitude{-1e4, 1e7},
    kTime{0, 1e9};
constexpr double kRadiusKm = sim::phys::kEarthRadius / 1000;

// A figure that is absent or not finite becomes an empty field, which ResultsOfText reads back as
// no value.
std::string Value(const std::optional<double> &v, const char *format) {
  return v && std::isfinite(*v) ? Format(format, *v) : "";
}

// Empty fields are kept, the last one too: "a,,b" gives three fields and "a," two. There is no
// quoting, so every comma separates.
std::vector<std::string> SplitFields(const std::string &line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
    fields.push_back(line.substr(start, comma - start));
  fields.push_back(line.substr(start));
  return fields;
}

// Degrees of longitude brought within half a turn of `around`.
double Near(double lng, double around) { return lng - 360 * std::round((lng - around) / 360); }

// Azimuth [deg from north] of the great circle at `to` on its way from `from`.
double Arrival(double lat1, double lng1, double lat2, double lng2) {
  // The difference is taken from `to` towards `from`, because the bearing computed first is the
  // one back to the start.
  const double p1 = lat1 * RAD, p2 = lat2 * RAD, dl = (lng1 - lng2) * RAD;
  // Leaving `to` for `from`, turned around.
  const double back =
      std::atan2(std::sin(dl) * std::cos(p1), std::cos(p2) * std::sin(p1) - std::sin(p2) * std::cos(p1) * std::cos(dl));
  // The angle back lies within 180 either side of north, so the sum is never negative and fmod
  // gives 0 to 360. Coming from due west on the equator, back is -90, and 450 folds to 90: heading
  // east.
  return std::fmod(back * DEG + 180 + 360, 360);
}

// Gathers one figure over the set: its sum and count for the mean, and its worst value with the
// flight that gave it. Flights lacking the figure leave all of it untouched.
struct Worst {
  const char *what;
  int decimals;
  const char *unit;
  // Which end is the bad one: the greatest speed or load, but the least altitude for a parachute.
  bool highest;
  double value = 0;
  long flight = -1;
  double sum = 0;
  long count = 0;
  void Take(const std::optional<double> &v, long flight_no) {
    if (!v) return;
    sum += *v;
    ++count;
    // A flight of -1 means nothing taken yet, so the first value always goes in. The comparison is
    // strict, so of equal values the earliest taken keeps its place.
    if (flight < 0 || (highest ? *v > value : *v < value)) value = *v, flight = flight_no;
  }
};

}  // namespace

std::string ResultsHeader() { return std::string(kHeader) + "\n"; }

// The entry point is always written, while the other figures may be left empty. Values are rounded
// here, degrees to six decimals (about 0.1 m on the ground), so a merged summary is worked out
// from the rounded figures.
std::string ResultsRow(const FlightResult &r) {
  return Format("%llu,%ld,%.6f,%.6f,", static_cast<unsigned long long>(r.seed), r.flight, r.entry_latitude,
                r.entry_longitude) +
         Value(r.latitude, "%.6f") + "," + Value(r.longitude, "%.6f") + "," + Value(r.touchdown_speed, "%.4f") + "," +
         Value(r.peak_load, "%.4f") + "," + Value(r.drogue_altitude, "%.2f") + "," + Value(r.mains_altitude, "%.2f") +
         "," + Value(r.flight_time, "%.2f") + Format(",%d,", r.promises_met ? 1 : 0) + r.unmet + "," +
         std::to_string(r.set_flights) + "," + r.mission + "," + r.scenario_digest + "," + r.flight_digest + "\n";
}

// Reads strictly: the first line or field that does not fit throws a UsageError naming the label,
// and no rows are returned. A text with only the header gives an empty vector, which ReadResults
// refuses.
std::vector<FlightResult> ResultsOfText(const std::string &text, const std::string &label) {
  std::istringstream in(text);
  std::string line;
  if (std::getline(in, line) && line == kOldHeader)
    throw UsageError(label +
                     ": a results file of an older kq2sim, whose rows do not say which set they are of: "
                     "fly the set again");
  // With an empty text getline leaves `line` empty, so that ends here too.
  if (line != kHeader)
    throw UsageError(label + ": not a results file of kq2sim --dispersion (its first line is not the header)");
  std::vector<FlightResult> rows;
  for (int n = 2; std::getline(in, line); ++n) {
    if (line.empty()) continue;
    const std::string where = label + ":" + std::to_string(n) + ": ";
    const std::vector<std::string> f = SplitFields(line);
    if (f.size() != kFields) throw UsageError(where + Format("wanted %zu fields, not %zu", kFields, f.size()));
    FlightResult r;
    const auto seed = ParseDigits(f[0]), flight = ParseDigits(f[1]), set_flights = ParseDigits(f[13]);
    // Requiring flight < set_flights <= LONG_MAX makes both casts to long below fit, and refuses a
    // set of 0 flights as well.
    if (!seed || !flight || !set_flights || *set_flights > static_cast<unsigned long long>(LONG_MAX) ||
        *flight >= *set_flights)
      throw UsageError(where + "no seed, flight number and number of flights of its set");
    r.seed = *seed;
    r.flight = static_cast<long>(*flight);
    r.set_flights = static_cast<long>(*set_flights);
    // An empty field is a figure the flight did not give; anything else must be a number within
    // the bounds.
    const auto optional = [&](size_t i, const Bounds &b) -> std::optional<double> {
      if (f[i].empty()) return std::nullopt;
      const auto v = ParseDecimal(f[i]);
      if (!v) throw UsageError(where + "\"" + f[i].substr(0, 40) + "\" is not a number");
      if (*v < b.lo || *v > b.hi)
        throw UsageError(where + f[i] + " is no figure a flight gives (" + Format("%g to ", b.lo) +
                         Format("%g)", b.hi));
      return v;
    };
    r.entry_latitude = optional(2, kLatitude).value_or(0);
    r.entry_longitude = optional(3, kLongitude).value_or(0);
    r.latitude = optional(4, kLatitude);
    r.longitude = optional(5, kLongitude);
    r.touchdown_speed = optional(6, kSpeed);
    r.peak_load = optional(7, kLoad);
    r.drogue_altitude = optional(8, kAltitude);
    r.mains_altitude = optional(9, kAltitude);
    r.flight_time = optional(10, kTime);
    if (f[11] != "0" && f[11] != "1") throw UsageError(where + "promises_met is neither 0 nor 1");
    r.promises_met = f[11] == "1";
    r.unmet = f[12];
    r.mission = f[14];
    r.scenario_digest = f[15];
    r.flight_digest = f[16];
    // Summarize and PrintSetSummary test only the latitude before they use the landing point, so
    // the two must come together.
    if (r.latitude.has_value() != r.longitude.has_value()) throw UsageError(where + "half a landing point");
    // The flag and the text say the same thing twice: 1 goes with an empty unmet, 0 with a filled
    // one.
    if (r.promises_met != r.unmet.empty()) throw UsageError(where + "promises_met does not agree with unmet");
    rows.push_back(r);
  }
  return rows;
}

// Joins the rows of all files into one list sorted by flight number, after checking that they
// belong to one set. There must be at least one file, as the first row is what the others are
// compared with.
std::vector<FlightResult> ReadResults(const std::vector<std::filesystem::path> &files) {
  std::vector<FlightResult> all;
  std::vector<size_t> from;  // the file of each row
  for (size_t i = 0; i < files.size(); ++i) {
    const auto rows = ResultsOfText(ReadInput(files[i], "--merge", kMaxResultsBytes), files[i].string());
    if (rows.empty()) throw UsageError("--merge: " + files[i].string() + " holds no flight");
    all.insert(all.end(), rows.begin(), rows.end());
    // Kept in step with `all`, index for index. That holds only until the sort below, so the check
    // that names files has to come before it.
    from.insert(from.end(), rows.size(), i);
  }
  // A reference into `all`: taken once the vector has stopped growing, and of no use after the
  // sort, which may put another row in front.
  const FlightResult &set = all.front();
  const auto same = [&](const FlightResult &r) {
    return r.seed == set.seed && r.set_flights == set.set_flights && r.mission == set.mission &&
           r.scenario_digest == set.scenario_digest && r.flight_digest == set.flight_digest;
  };
  for (size_t i = 0; i < all.size(); ++i) {
    if (same(all[i])) continue;
    const FlightResult &r = all[i];
    // Names only the first difference found, in the order seed, number of flights, mission,
    // scenario, spreads or options.
    throw UsageError(Format("--merge: flight %ld of ", r.flight) + files[from[i]].string() +
                     " is of another set than " + files[from[0]].string() + "'s (" +
                     (r.seed != set.seed ? Format("seed %llu", static_cast<unsigned long long>(r.seed)) + " and " +
                                               Format("%llu", static_cast<unsigned long long>(set.seed))
                      : r.set_flights != set.set_flights
                          ? Format("a set of %ld", r.set_flights) + Format(" and one of %ld flights", set.set_flights)
                      : r.mission != set.mission                 ? "mission " + r.mission + " and " + set.mission
                      : r.scenario_digest != set.scenario_digest ? std::string("another scenario")
                                                                 : std::string("other spreads or flight options")) +
                     "): one set at a time");
  }
  // Brings equal flight numbers next to each other for the check below, and gives MissingFlights
  // the ascending order it needs, whatever order the files were named in.
  std::stable_sort(all.begin(), all.end(), [](auto &a, auto &b) { return a.flight < b.flight; });
  for (size_t i = 1; i < all.size(); ++i) {
    if (all[i].flight == all[i - 1].flight)
      throw UsageError(Format("--merge: flight %ld is in the files twice (slices that overlap?)", all[i].flight));
  }
  return all;
}

// Walks rows sorted by flight number and names the gaps between them. Flights 0, 1 and 4 of a set
// of 6 give "2 to 3, 5"; a complete set or no rows give an empty text.
std::string MissingFlights(const std::vector<FlightResult> &rows) {
  if (rows.empty()) return "";
  std::string text;
  int ranges = 0;
  long next = 0;
  const auto gap = [&](long a, long b) {  // flights a to b-1
    if (a >= b) return;
    // Eight gaps are spelled out, the ninth becomes the dots, and later ones add nothing.
    if (ranges++ == 8) {
      text += ", ...";
      return;
    }
    if (ranges > 8) return;
    text += (text.empty() ? "" : ", ") + std::to_string(a) + (b - a > 1 ? " to " + std::to_string(b - 1) : "");
  };
  for (const FlightResult &r : rows) {
    gap(next, r.flight);
    next = r.flight + 1;
  }
  // The flights after the last row.
  gap(next, rows.front().set_flights);
  return text;
}

// Goes over the landed flights first for the means and then for the scatter about them, which
// needs the means finished. Flights without a landing point count only in `flights` and `kept`; if
// none landed, the rest keeps its defaults.
SetSummary Summarize(const std::vector<FlightResult> &results) {
  SetSummary s;
  s.flights = static_cast<long>(results.size());
  if (!results.empty()) s.seed = results.front().seed;
  double lat = 0, dlng = 0, elat = 0, elng = 0;
  const FlightResult *first = nullptr;
  for (const FlightResult &r : results) {
    if (r.promises_met) ++s.kept;
    if (!r.latitude) continue;
    if (!first) first = &r;
    ++s.landed;
    lat += *r.latitude;
    // Longitudes are summed as differences from the first landing, so a set astride the 180°
    // meridian averages correctly: 179.7 and -179.9 differ by 0.4 and give 179.9, where a plain
    // mean would give -0.1.
    dlng += Near(*r.longitude, *first->longitude) - *first->longitude;
    elat += r.entry_latitude;
    elng += Near(r.entry_longitude, *first->longitude) - *first->longitude;
  }
  if (s.landed == 0) return s;
  // Loaded once per process, at the first set with a landing.
  static const std::shared_ptr<const Coastlines> shores = Coastlines::Load();
  if (shores) {
    // Set to 0 only when there are shorelines to ask; PrintSetSummary takes a negative count as
    // not known.
    s.on_land = 0;
    for (const FlightResult &r : results) {
      if (r.latitude && shores->OnLand(*r.latitude, *r.longitude)) ++s.on_land;
    }
  }
  s.mean_latitude = lat / s.landed;
  s.mean_longitude = Near(*first->longitude + dlng / s.landed, 0);
  s.track_azimuth = Arrival(elat / s.landed, *first->longitude + elng / s.landed, s.mean_latitude, s.mean_longitude);
  // East and north of the mean point on the plane that touches the Earth there.
  double cee = 0, cnn = 0, cen = 0;
  const double coslat = std::cos(s.mean_latitude * RAD);
  for (const FlightResult &r : results) {
    if (!r.latitude) continue;
    // A degree of longitude shrinks with the cosine of latitude: at 60° it is half as long as a
    // degree of latitude.
    const double e = (Near(*r.longitude, s.mean_longitude) - s.mean_longitude) * RAD * kRadiusKm * coslat;
    const double n = (*r.latitude - s.mean_latitude) * RAD * kRadiusKm;
    s.offsets.emplace_back(e, n);
    cee += e * e, cnn += n * n, cen += e * n;
  }
  // The sample covariance divides by one less than the number landed. A single landing divides by
  // 1 instead of 0, and its spread comes out as zero.
  const double m = s.landed > 1 ? s.landed - 1 : 1;
  cee /= m, cnn /= m, cen /= m;
  const double az = s.track_azimuth * RAD;
  const double te = std::sin(az), tn = std::cos(az);  // along the track
  // The variance along a unit vector: (te, tn) for the track, (tn, -te) across it. Rounding can
  // push a variance of zero slightly below it, and max keeps sqrt from giving NaN.
  s.sigma_along = std::sqrt(std::max(0.0, te * te * cee + 2 * te * tn * cen + tn * tn * cnn));
  s.sigma_across = std::sqrt(std::max(0.0, tn * tn * cee - 2 * te * tn * cen + te * te * cnn));
  // The eigenvalues of the covariance matrix are mid ± half. With cee 4, cnn 1 and cen 0 they are
  // 2.5 ± 1.5, so the semi-axes are 2 km and 1 km.
  const double mid = (cee + cnn) / 2, half = std::hypot((cee - cnn) / 2, cen);
  s.major = std::sqrt(std::max(0.0, mid + half));
  s.minor = std::sqrt(std::max(0.0, mid - half));
  // The major axis at angle a from east, a = atan2(2 cen, cee - cnn) / 2; as an azimuth, 90 - a.
  const double from_east = 0.5 * std::atan2(2 * cen, cee - cnn) * DEG;
  // An axis has no direction, so half a turn is enough: the result is 0 to 180. An axis pointing
  // east has from_east 0, and 450 folds to 90.
  s.major_azimuth = std::fmod(90 - from_east + 360, 180);
  return s;
}

// `results` must be the rows `s` was made from, in the same order, because the offsets carry no
// flight number.
void PrintSetSummary(const SetSummary &s, const std::vector<FlightResult> &results, std::ostream &out) {
  const auto line = [&](const char *what, const std::string &value) {
    out << Format("    %-26s", what) << value << "\n";
  };
  out << "\nDispersed set of seed " << s.seed << ": " << s.flights << " flights, " << s.landed << " landed, " << s.kept
      << " kept every promise" << Format(" (%.1f %%)", s.flights ? 100.0 * s.kept / s.flights : 0.0) << "\n";
  if (s.landed > 0) {
    out << "  Landing footprint\n";
    line("mean landing point", Place(s.mean_latitude, s.mean_longitude));
    line("track into it", Format("azimuth %.1f°", s.track_azimuth));
    line("1 sigma along / across", Format("%.3f km / %.3f km", s.sigma_along, s.sigma_across));
    // The smallest turn from track to axis, within 90° either way. Axis 5 and track 175 give 550,
    // which folds to +10; axis 170 and track 0 give 170, shown as -10.
    double off = std::fmod(s.major_azimuth - s.track_azimuth + 720, 180);
    if (off > 90) off -= 180;
    line("1-sigma ellipse", Format("semi-axes %.3f km x %.3f km, major axis at azimuth %.1f° (%+.1f° from the "
                                   "track)",
                                   s.major, s.minor, s.major_azimuth, off));
    line("3-sigma ellipse", Format("semi-axes %.3f km x %.3f km", 3 * s.major, 3 * s.minor));
    line("on land", s.on_land < 0 ? std::string("not known (no shoreline data)")
                                  : Format("%ld of %ld landed (%.1f %%)", s.on_land, s.landed,
                                           100.0 * static_cast<double>(s.on_land) / static_cast<double>(s.landed)));
  }
  Worst speed{"touchdown speed", 2, "m/s", true}, load{"peak load (felt)", 2, "g", true};
  Worst drogue{"drogue out", 0, "m", false}, mains{"mains out", 0, "m", false};
  Worst far{"distance from the mean", 3, "km", true};
  size_t landed = 0;
  for (const FlightResult &r : results) {
    speed.Take(r.touchdown_speed, r.flight);
    load.Take(r.peak_load, r.flight);
    drogue.Take(r.drogue_altitude, r.flight);
    mains.Take(r.mains_altitude, r.flight);
    // Offsets exist only for landed flights, so they are counted along separately from the rows.
    if (r.latitude && landed < s.offsets.size()) {
      far.Take(std::hypot(s.offsets[landed].first, s.offsets[landed].second), r.flight);
      ++landed;
    }
  }
  out << "  Worst cases (mean; worst, of flight)\n";
  for (const Worst *w : {&speed, &load, &drogue, &mains, &far}) {
    // A figure no flight gave is left out, which also keeps the mean from dividing by zero.
    if (w->flight < 0) continue;
    const auto figure = [&](double v) { return Grouped(v, w->decimals) + " " + w->unit; };
    line(w->what, figure(w->sum / w->count) + "; " + (w->highest ? "highest " : "lowest ") + figure(w->value) +
                      Format(", flight %ld", w->flight));
  }
  std::string failed;
  int shown = 0;
  long more = 0;
  for (const FlightResult &r : results) {
    if (r.promises_met) continue;
    // Ten flights are listed with their reasons; the rest are only counted.
    if (shown++ < 10) {
      failed += Format("\n    flight %ld: ", r.flight) + (r.unmet.empty() ? "not met" : r.unmet);
    } else {
      ++more;
    }
  }
  if (!failed.empty())
    out << "  Promises not kept" << failed << (more ? Format("\n    and %ld more", more) : "") << "\n";
  out << (s.kept == s.flights ? "Every flight kept every promise.\n" : "Not every flight kept every promise.\n");
}

}  // namespace runner
