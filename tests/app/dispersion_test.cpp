// Dispersed flights: the generator they draw from, the spreads file, the results rows and what they sum up to,
// and whole sets flown on worker processes, which must not depend on the number of processes or slices.
#include "dispersion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "options.h"
#include "runner.h"

namespace {

namespace fs = std::filesystem;
using runner::FlightRandom;
using runner::FlightResult;
using runner::UsageError;

std::string ReadFile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Dispersion : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kq2_dispersion_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Write(const std::string &name, const std::string &text) const {
    std::ofstream(dir_ / name) << text;
    return dir_ / name;
  }
  fs::path dir_;
};

TEST(DispersionRandom, EachFlightHasItsOwnStreamFixedByTheSeedAndItsNumber) {
  // Pinned: every published set of results depends on these draws.
  FlightRandom pinned(1, 0);
  EXPECT_EQ(pinned.Next(), 0x21a5715431dc4cc7ull);
  std::set<std::uint64_t> firsts;
  for (std::uint64_t seed : {0, 1, 2}) {
    for (std::uint64_t flight : {0, 1, 2}) firsts.insert(FlightRandom(seed, flight).Next());
  }
  // (seed 1, flight 2) is not (seed 2, flight 1) nor any other pair.
  EXPECT_EQ(firsts.size(), 9u);
  FlightRandom a(7, 11), b(7, 11);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.Next(), b.Next());
}

TEST(DispersionRandom, UniformAndNormalDrawsHaveTheirDistributions) {
  FlightRandom r(3, 5);
  const int n = 200000;
  double sum = 0, sq = 0, lo = 1, hi = 0, usum = 0;
  int beyond3 = 0;
  for (int i = 0; i < n; ++i) {
    const double u = r.Uniform();
    lo = std::min(lo, u), hi = std::max(hi, u), usum += u;
    const double z = r.Normal();
    ASSERT_TRUE(std::isfinite(z));
    sum += z, sq += z * z;
    beyond3 += std::fabs(z) > 3;
  }
  EXPECT_GE(lo, 0.0);
  EXPECT_LT(hi, 1.0);
  EXPECT_NEAR(usum / n, 0.5, 0.005);
  EXPECT_NEAR(sum / n, 0.0, 0.01);
  EXPECT_NEAR(sq / n, 1.0, 0.015);
  EXPECT_NEAR(beyond3 / double(n), 0.0027, 0.0007);  // tails as a normal's, not a uniform's or a half
}

TEST(DispersionInputs, KeysAndAnswersOfOneTimeMoveTogetherAndStayInOrder) {
  const std::vector<runner::TimedKey> keys0 = {{0.1, "W", 0}, {5, "B", 0}, {5, "V", 0}, {9, "L", 0}};
  const std::vector<runner::TimedInput> inputs0 = {{0.1, "500"}, {9, "250"}};
  for (std::uint64_t flight = 0; flight < 50; ++flight) {
    auto keys = keys0;
    auto inputs = inputs0;
    FlightRandom rng(1, flight);
    runner::ShiftTimedInputs(keys, inputs, 2.0, rng);
    ASSERT_EQ(keys.size(), 4u);
    for (size_t i = 1; i < keys.size(); ++i) EXPECT_LE(keys[i - 1].t, keys[i].t);
    for (const auto &k : keys) EXPECT_GE(k.t, 0);
    const auto at = [&](const char *name) {
      return std::find_if(keys.begin(), keys.end(), [&](auto &k) { return k.name == name; })->t;
    };
    EXPECT_EQ(at("B"), at("V"));                                              // B and V of one moment still together
    EXPECT_EQ(inputs[0].text == "500" ? inputs[0].t : inputs[1].t, at("W"));  // each answer with its key
    EXPECT_EQ(inputs[0].text == "250" ? inputs[0].t : inputs[1].t, at("L"));
  }
  auto keys = keys0;
  auto inputs = inputs0;
  FlightRandom rng(1, 0);
  runner::ShiftTimedInputs(keys, inputs, 0, rng);
  EXPECT_EQ(keys[1].t, 5);
  EXPECT_EQ(inputs[1].t, 9);
}

TEST_F(Dispersion, SpreadsFileSetsWhatItNamesAndRefusesWhatItCannotRead) {
  const runner::Spreads s = runner::ReadSpreads(Write("ok.cfg", "; comment\nattitude_deg 2.5 ; deg\n\nrate_degps 0\n"));
  EXPECT_DOUBLE_EQ(s.attitude, 2.5);
  EXPECT_DOUBLE_EQ(s.rate, 0);
  EXPECT_DOUBLE_EQ(s.position_along, 0);  // left out: not drawn for
  // An empty file draws nothing: the built-in spreads are a set's without any file.
  const runner::Spreads none = runner::ReadSpreads(Write("empty.cfg", ""));
  for (const double v :
       {none.position_along, none.position_across, none.position_radial, none.velocity_along, none.velocity_across,
        none.velocity_radial, none.attitude, none.rate, none.propellant, none.ballast_max, none.density, none.key_time})
    EXPECT_EQ(v, 0);
  const struct {
    const char *text, *says;
  } bad[] = {
      {"attitude 1\n", "bad.cfg:1: no spread is called \"attitude\""},
      {"\nrate_degps -1\n", "bad.cfg:2: rate_degps wants a number, 0 or more"},
      {"rate_degps fast\n", "wants a number"},
      {"rate_degps\n", "wants a number"},
      {"rate_degps nan\n", "wants a number"},
      {"ballast_min_kg 10\nballast_max_kg 5\n", "ballast_min_kg 10 is above ballast_max_kg 5"},
      {"ballast_max_kg 6001\n", "ballast_max_kg 6001 is above 6000 kg"},
      {"position_along_m 1e300\n", "bad.cfg:1: position_along_m 1e+300 is above 1e+06"},
      {"density_scale 0x1\n", "density_scale wants a number, 0 or more, not \"0x1\""},
      {"key_time_s 20000\n", "key_time_s 20000 is above 10000"},
  };
  for (const auto &b : bad) {
    SCOPED_TRACE(b.text);
    try {
      runner::ReadSpreads(Write("bad.cfg", b.text));
      ADD_FAILURE() << "read";
    } catch (const UsageError &e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
    }
  }
  // Something other than a file is refused, without waiting on it.
  fs::create_directory(dir_ / "folder.cfg");
  ASSERT_EQ(mkfifo((dir_ / "pipe.cfg").c_str(), 0600), 0);
  for (const auto &[file, says] : {std::pair{"none.cfg", "No such file or directory"},
                                   {"folder.cfg", "it is a folder, not a regular file"},
                                   {"pipe.cfg", "it is not a regular file"}}) {
    SCOPED_TRACE(file);
    try {
      runner::ReadSpreads(dir_ / file);
      ADD_FAILURE() << "read";
    } catch (const UsageError &e) {
      EXPECT_EQ(std::string(e.what()), "--spreads: cannot read " + (dir_ / file).string() + ": " + says);
    }
  }
}

TEST_F(Dispersion, ResultsRowsReadBackAsWrittenAndBadFilesAreNamed) {
  FlightResult r;
  r.seed = 42;
  r.flight = 7;
  r.entry_latitude = -1.5;
  r.entry_longitude = 80.25;
  r.latitude = 12.5;
  r.longitude = -179.75;
  r.touchdown_speed = 6.4321;
  r.peak_load = 3.99;
  r.mains_altitude = 2997.5;  // no drogue
  r.flight_time = 1200.5;
  r.promises_met = false;
  r.unmet = "drogue_altitude;until";
  r.set_flights = 10;
  r.mission = "Descent";
  r.scenario_digest = "0123456789abcdef";
  r.flight_digest = "fedcba9876543210";
  const std::string text = runner::ResultsHeader() + runner::ResultsRow(r);
  const auto back = runner::ResultsOfText(text, "x.csv");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(runner::ResultsRow(back[0]), runner::ResultsRow(r));
  EXPECT_FALSE(back[0].drogue_altitude);
  EXPECT_EQ(*back[0].longitude, -179.75);
  EXPECT_EQ(back[0].set_flights, 10);
  EXPECT_EQ(back[0].mission, "Descent");

  // A row as written, with one field put in place of its own.
  const auto with = [&](size_t field, const std::string &value) {
    std::string row = runner::ResultsRow(r);
    row.pop_back();
    std::vector<std::string> f;
    std::stringstream in(row);
    for (std::string x; std::getline(in, x, ',');) f.push_back(x);
    if (row.back() == ',') f.push_back("");
    f.at(field) = value;
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) out += (i ? "," : "") + f[i];
    return runner::ResultsHeader() + out + "\n";
  };
  const struct {
    std::string text, says;
  } bad[] = {
      {"flight,seed\n", "x.csv: not a results file of kq2sim --dispersion"},
      {"seed,flight,entry_latitude_deg,entry_longitude_deg,latitude_deg,longitude_deg,touchdown_speed_mps,"
       "peak_load_g,drogue_altitude_m,mains_altitude_m,flight_time_s,promises_met,unmet\n",
       "x.csv: a results file of an older kq2sim, whose rows do not say which set they are of"},
      {runner::ResultsHeader() + "42,7,1\n", "x.csv:2: wanted 17 fields, not 3"},
      {with(2, "a"), "x.csv:2: \"a\" is not a number"},
      {with(4, "1e300"), "x.csv:2: 1e300 is no figure a flight gives (-90 to 90)"},
      {with(5, "-400"), "is no figure a flight gives (-360 to 360)"},
      {with(6, "-1"), "is no figure a flight gives"},
      {with(10, "nan"), "\"nan\" is not a number"},
      {with(11, "2"), "promises_met is neither 0 nor 1"},
      {with(11, "1"), "promises_met does not agree with unmet"},
      {with(13, "7"), "x.csv:2: no seed, flight number and number of flights of its set"},
      {with(13, "0x10"), "no seed, flight number and number of flights"},
      {with(5, ""), "half a landing point"},
  };
  for (const auto &b : bad) {
    SCOPED_TRACE(b.text);
    try {
      runner::ResultsOfText(b.text, "x.csv");
      ADD_FAILURE() << "read";
    } catch (const UsageError &e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
    }
  }

  // A merge takes the flights of one set, each once, and names those missing.
  const fs::path one = Write("one.csv", text);
  const auto refused = [&](std::vector<fs::path> files, const std::string &says) {
    SCOPED_TRACE(says);
    try {
      runner::ReadResults(files);
      ADD_FAILURE() << "merged";
    } catch (const UsageError &e) {
      EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
    }
  };
  refused({one, Write("again.csv", text)}, "--merge: flight 7 is in the files twice");
  refused({one, Write("header.csv", runner::ResultsHeader())}, "header.csv holds no flight");
  FlightResult other = r;
  other.flight = 8;
  const auto row = [&](const FlightResult &f) { return runner::ResultsHeader() + runner::ResultsRow(f); };
  other.seed = 43;
  refused({one, Write("seed.csv", row(other))}, "is of another set than " + one.string() + "'s (seed 43 and 42)");
  other.seed = 42;
  other.set_flights = 20;
  refused({one, Write("count.csv", row(other))}, "(a set of 20 and one of 10 flights)");
  other.set_flights = 10;
  other.mission = "Pad abort";
  refused({one, Write("mission.csv", row(other))}, "(mission Pad abort and Descent)");
  other.mission = "Descent";
  other.scenario_digest = "1111111111111111";
  refused({one, Write("scenario.csv", row(other))}, "(another scenario)");
  other.scenario_digest = r.scenario_digest;
  other.flight_digest = "1111111111111111";
  refused({one, Write("spreads.csv", row(other))}, "(other spreads or flight options)");
  fs::create_directory(dir_ / "folder.csv");
  refused({dir_ / "folder.csv"}, "--merge: cannot read " + (dir_ / "folder.csv").string() + ": it is a folder");

  other.flight_digest = r.flight_digest;
  const auto merged = runner::ReadResults({Write("eight.csv", row(other)), one});
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].flight, 7);
  EXPECT_EQ(runner::MissingFlights(merged), "0 to 6, 9");
  std::vector<FlightResult> all;
  for (long k = 0; k < 10; ++k) {
    all.push_back(r);
    all.back().flight = k;
  }
  EXPECT_EQ(runner::MissingFlights(all), "");
  all.erase(all.begin() + 3);
  EXPECT_EQ(runner::MissingFlights(all), "3");
}

// Landing points on the equator spread east-west, a flight from the west: along the track is east.
TEST(DispersionSummary, EllipseLiesAlongTheTrackItsPointsSpreadAlong) {
  const double km = 1 / (6371.01 * M_PI / 180);  // [deg] per km on the equator
  std::vector<FlightResult> rows;
  const double east[] = {-3, -1, 0, 1, 3}, north[] = {0.2, -0.2, 0, -0.2, 0.2};
  for (int i = 0; i < 5; ++i) {
    FlightResult r;
    r.flight = i;
    r.entry_latitude = 0;
    r.entry_longitude = 90;
    r.latitude = north[i] * km;
    r.longitude = 100 + east[i] * km;
    r.touchdown_speed = 6 + i;
    r.promises_met = i != 3;
    rows.push_back(r);
  }
  FlightResult lost;  // no landing point: counted, not placed
  lost.flight = 5;
  rows.push_back(lost);
  const runner::SetSummary s = runner::Summarize(rows);
  EXPECT_EQ(s.flights, 6);
  EXPECT_EQ(s.landed, 5);
  EXPECT_EQ(s.kept, 4);
  EXPECT_NEAR(s.mean_latitude, 0, 1e-12);
  EXPECT_NEAR(s.mean_longitude, 100, 1e-12);
  EXPECT_NEAR(s.track_azimuth, 90, 1e-6);
  EXPECT_NEAR(s.sigma_along, std::sqrt(20.0 / 4), 1e-3);  // sample deviation of east[]
  EXPECT_NEAR(s.sigma_across, std::sqrt(0.16 / 4), 1e-3);
  EXPECT_NEAR(s.major, s.sigma_along, 0.01);
  EXPECT_NEAR(std::fmod(s.major_azimuth, 180), 90, 1.0);
  // Turned to run north-south, the ellipse turns with it.
  for (FlightResult &r : rows) {
    if (!r.latitude) continue;
    std::swap(*r.latitude, *r.longitude);
    *r.longitude += 100 - *r.latitude * 0;
    *r.latitude -= 100;
    r.entry_latitude = -10, r.entry_longitude = 100;
  }
  const runner::SetSummary ns = runner::Summarize(rows);
  EXPECT_NEAR(ns.track_azimuth, 0, 1e-6);
  EXPECT_NEAR(ns.sigma_along, std::sqrt(20.0 / 4), 1e-3);
  EXPECT_NEAR(std::fmod(ns.major_azimuth + 90, 180) - 90, 0, 1.0);
}

// Points strung along a line at 45 degrees east of north: the major axis there, the minor one nearly nothing.
TEST(DispersionSummary, OrientationOfADiagonalSpread) {
  const double km = 1 / (6371.01 * M_PI / 180);
  std::vector<FlightResult> rows;
  for (int i = -2; i <= 2; ++i) {
    FlightResult r;
    r.flight = i + 2;
    r.latitude = i * km;
    r.longitude = i * km;
    r.entry_latitude = -5, r.entry_longitude = 0;
    rows.push_back(r);
  }
  const runner::SetSummary s = runner::Summarize(rows);
  EXPECT_NEAR(s.major_azimuth, 45, 0.1);
  EXPECT_NEAR(s.minor, 0, 1e-3);
  EXPECT_NEAR(s.major, std::sqrt(2 * 10.0 / 4), 1e-3);
}

class DispersedSet : public Dispersion {
 protected:
  // A short step keeps the flights cheap; the set need not be the mission's to be the same whatever flies it.
  int Run(std::vector<std::string> extra, const fs::path &results, std::string *printed = nullptr) const {
    std::vector<std::string> args = {"kq2sim", "--fixedstep", "0.1"};
    args.insert(args.end(), extra.begin(), extra.end());
    if (!results.empty()) args.insert(args.end(), {"--results", results.string()});
    std::vector<const char *> argv;
    for (const auto &a : args) argv.push_back(a.c_str());
    std::ostringstream help;
    auto options = runner::ParseOptions(static_cast<int>(argv.size()), argv.data(), KQ2_ROOT_DIR, help);
    EXPECT_TRUE(options);
    std::ostringstream out;
    const int status = runner::FlyDispersion(*options, out);
    if (printed) *printed = out.str();
    return status;
  }
  static std::string Summary(const std::string &printed) { return printed.substr(printed.find("Dispersed set")); }
};

TEST_F(DispersedSet, SameSeedSameResultsOnOneProcessOrManyAndMergedSlicesSumUpTheSame) {
  std::string one, many, merged;
  Run({"--dispersion", "16", "--seed", "9", "--jobs", "1"}, dir_ / "one.csv", &one);
  Run({"--dispersion", "16", "--seed", "9", "--jobs", "15"}, dir_ / "many.csv", &many);
  const std::string rows = ReadFile(dir_ / "one.csv");
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 17);
  EXPECT_EQ(rows, ReadFile(dir_ / "many.csv"));
  EXPECT_EQ(Summary(one), Summary(many));
  EXPECT_NE(one.find("16 flights, 16 landed"), std::string::npos) << one;

  Run({"--dispersion", "16", "--seed", "9", "--samples", "11:16", "--jobs", "2"}, dir_ / "b.csv");
  Run({"--dispersion", "16", "--seed", "9", "--samples", "0:11", "--jobs", "3"}, dir_ / "a.csv");
  Run({"--merge", (dir_ / "b.csv").string(), (dir_ / "a.csv").string()}, dir_ / "merged.csv", &merged);
  EXPECT_EQ(ReadFile(dir_ / "merged.csv"), rows);
  EXPECT_EQ(Summary(merged), Summary(one));

  // Another seed, other flights.
  Run({"--dispersion", "2", "--seed", "10", "--jobs", "2"}, dir_ / "other.csv");
  EXPECT_NE(ReadFile(dir_ / "other.csv").substr(200, 100), rows.substr(200, 100));
}

// Only the start's position along the track is spread: the entry points move along the track, the landing
// points with them, and nothing else of the flight changes much.
TEST_F(DispersedSet, APositionSpreadAlongTheTrackMovesTheStartAlongIt) {
  const fs::path spreads = Write("along.cfg",
                                 "position_along_m 5000\nposition_across_m 0\nposition_radial_m 0\n"
                                 "velocity_along_mps 0\nvelocity_across_mps 0\nvelocity_radial_mps 0\n"
                                 "attitude_deg 0\nrate_degps 0\npropellant_fraction 0\ndensity_scale 0\n"
                                 "key_time_s 0\n");
  std::string printed;
  Run({"--dispersion", "8", "--spreads", spreads.string()}, dir_ / "along.csv", &printed);
  const auto rows = runner::ResultsOfText(ReadFile(dir_ / "along.csv"), "along.csv");
  ASSERT_EQ(rows.size(), 8u);
  const runner::SetSummary s = runner::Summarize(rows);
  // The capsule starts heading east-north-east: its entry points spread that way, as its landing points do.
  double lat = 0, lng = 0;
  for (const auto &r : rows) lat += r.entry_latitude / 8, lng += r.entry_longitude / 8;
  for (const auto &r : rows) {
    const double north = r.entry_latitude - lat, east = (r.entry_longitude - lng) * std::cos(lat * M_PI / 180);
    if (std::hypot(north, east) < 1e-3) continue;
    const double bearing = std::fmod(std::atan2(east, north) * 180 / M_PI + 360, 180);
    EXPECT_NEAR(bearing, std::fmod(s.track_azimuth + 360, 180), 25) << r.flight;
  }
  EXPECT_GT(s.sigma_along, 3 * s.sigma_across) << printed;
  EXPECT_GT(s.sigma_along, 1.0) << printed;  // [km]
}

// A set's flight stops once the capsule is down with every figure of its row and of its promises known for good:
// flown on to rest (the landed stop asked for on the command line) the rows and the summary are the same, with
// the time to rest besides. A mission promising a figure known only at the end (the pad abort's apogee, a peak)
// flies its set to rest.
TEST_F(DispersedSet, StopsOnceItsFiguresAreKnownWithTheFiguresOfFlightsFlownToRest) {
  std::string down, rest;
  EXPECT_EQ(Run({"--dispersion", "3", "--seed", "5"}, dir_ / "down.csv", &down), 0) << down;
  EXPECT_EQ(Run({"--dispersion", "3", "--seed", "5", "--until", "landed"}, dir_ / "rest.csv", &rest), 0) << rest;
  const auto stopped = runner::ResultsOfText(ReadFile(dir_ / "down.csv"), "down.csv");
  auto flown = runner::ResultsOfText(ReadFile(dir_ / "rest.csv"), "rest.csv");
  ASSERT_EQ(stopped.size(), 3u);
  ASSERT_EQ(flown.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(stopped[i].flight_time);
    ASSERT_TRUE(flown[i].flight_time);
    EXPECT_GT(*flown[i].flight_time, 1000);
    flown[i].flight_time.reset();
    EXPECT_EQ(runner::ResultsRow(stopped[i]), runner::ResultsRow(flown[i]));
  }
  EXPECT_EQ(Summary(down), Summary(rest));

  Run({"--mission", "PadAbort", "--dispersion", "2"}, dir_ / "abort.csv");
  for (const auto &r : runner::ResultsOfText(ReadFile(dir_ / "abort.csv"), "abort.csv")) EXPECT_TRUE(r.flight_time);
}

// A pilot saves in flight and asks where the capsule will land: the set flies from that state until it lands.
TEST_F(DispersedSet, FliesFromAStateSavedInFlight) {
  runner::Options o;
  o.root = KQ2_ROOT_DIR;
  o.scenario = "Descent";
  o.fixedstep = 0.1;
  o.maxsimtime = 650;  // entry behind it, the chutes armed and still stowed
  o.until = runner::Until::kTime;
  o.save = dir_ / "saved.scn";
  std::ostringstream flown;
  runner::Fly(o, flown);
  // The save carries its mission's block and script: the set keeps the mission's promises, the script started
  // again acting on the state it finds (the chutes stay armed).
  const std::string saved = ReadFile(o.save);
  ASSERT_NE(saved.find("BEGIN_KQ2MISSION"), std::string::npos) << saved;
  ASSERT_NE(saved.find("  Expect touchdown_speed < 8"), std::string::npos) << saved;
  ASSERT_NE(saved.find("  Script KQ2/descent"), std::string::npos) << saved;
  const fs::path scn = Write("(Current state).scn", saved);
  std::string printed;
  EXPECT_EQ(Run({"--scenario", scn.string(), "--dispersion", "4"}, dir_ / "saved.csv", &printed), 0) << printed;
  EXPECT_NE(printed.find("4 flights, 4 landed, 4 kept every promise"), std::string::npos) << printed;
  const auto rows = runner::ResultsOfText(ReadFile(dir_ / "saved.csv"), "saved.csv");
  ASSERT_EQ(rows.size(), 4u);
  for (const auto &r : rows) {
    ASSERT_TRUE(r.touchdown_speed) << printed;
    EXPECT_LT(*r.touchdown_speed, 10) << printed;  // the armed chutes came out
  }
  EXPECT_NE(rows[0].entry_longitude, rows[1].entry_longitude);  // each from its own start
}

TEST_F(DispersedSet, RefusesWhatASetCannotDo) {
  std::ostringstream help;
  const auto parse = [&](std::vector<const char *> args) {
    args.insert(args.begin(), "kq2sim");
    return runner::ParseOptions(static_cast<int>(args.size()), args.data(), KQ2_ROOT_DIR, help);
  };
  for (std::vector<const char *> bad : std::vector<std::vector<const char *>>{
           {"--seed", "3"},
           {"--dispersion", "5", "--samples", "3:3"},
           {"--dispersion", "5", "--samples", "0:6"},
           {"--dispersion", "5", "--samples", "2"},
           {"--dispersion", "5", "--seed", "-1"},
           {"--dispersion", "0"},
           {"--merge", "a.csv", "--dispersion", "5"},
           {"--merge", "a.csv", "--seed", "5"},
       }) {
    SCOPED_TRACE(bad[1]);
    EXPECT_THROW(parse(bad), UsageError);
  }
  auto options = parse({"--dispersion", "2", "--save", (dir_ / "x.scn").c_str()});
  ASSERT_TRUE(options);
  std::ostringstream out;
  EXPECT_THROW(runner::FlyDispersion(*options, out), UsageError);
  options = parse({"--dispersion", "2", "--spreads", (dir_ / "none.cfg").c_str()});
  EXPECT_THROW(runner::FlyDispersion(*options, out), UsageError);
  options = parse({"--merge", (dir_ / "none.csv").c_str()});
  EXPECT_THROW(runner::FlyDispersion(*options, out), UsageError);
}

}  // namespace
