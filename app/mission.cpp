/*
 * Reads the mission block of a text file into a Mission and writes such a block for a state saved
 * in flight. The two directions belong together: what the writer puts out has to pass the reader's
 * checks, with times shifted to count from the saved state. A separate comparison decides whether
 * a figure keeps a promise read from the block.
 */
#include "mission.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "figures.h"
#include "numbers.h"
#include "sim/files/files.h"

namespace runner {

namespace {

// MissionBlock writes this word out itself, so a change here has to be made there too.
const char *const kBlock = "BEGIN_KQ2MISSION";

std::string FigureList() {
  std::string list;
  for (const FigureInfo &f : Figures()) list += (list.empty() ? "" : ", ") + std::string(f.name);
  return list;
}

}  // namespace

// Lines outside a block are passed by, so a file without one gives an empty mission. Several
// blocks add up: keys, inputs, expectations and figures accumulate, while for the other lines the
// last one wins. Any error ends the reading with a UsageError.
Mission ReadMission(const std::filesystem::path &file) {
  Mission m;
  m.file = file;
  std::ifstream in(file);
  if (!in) throw UsageError("cannot read " + file.string());
  std::string raw;
  int number = 0;
  bool inside = false;
  while (std::getline(in, raw)) {
    ++number;
    const std::string line = sim::StripComment(raw);
    if (!inside) {
      if (sim::EqualsNoCase(line, kBlock)) inside = true;
      continue;
    }
    if (sim::EqualsNoCase(line, "END")) {
      inside = false;
      continue;
    }
    if (line.empty()) continue;
    // Always throws, which is why the code after a failed check can use the parsed value without
    // testing it again. The number counts all lines of the file, not just those of the block.
    const auto fail = [&](const std::string &what) {
      throw UsageError(file.string() + ":" + std::to_string(number) + ": " + what);
    };
    std::istringstream words(line);
    std::string key, rest;
    words >> key;
    std::getline(words, rest);
    rest = sim::Trim(rest);
    // Zero is refused only for FixedStep. MaxSimTime and Flown must accept it, since MissionBlock
    // can write either as 0.
    const auto seconds = [&](bool positive) {
      const auto t = ParseDecimal(rest);
      if (!t || *t < 0 || (positive && *t == 0)) {
        fail(key + " \"" + rest + "\": wanted a " + (positive ? "positive" : "non-negative") + " number of seconds");
      }
      return *t;
    };
    if (sim::EqualsNoCase(key, "Title")) {
      m.title = rest;
    } else if (sim::EqualsNoCase(key, "Until")) {
      m.until = ParseUntil(rest);
      if (!m.until) fail("Until \"" + rest + "\": wanted time, landed, docked or script");
    } else if (sim::EqualsNoCase(key, "MaxSimTime")) {
      m.maxsimtime = seconds(false);
    } else if (sim::EqualsNoCase(key, "FixedStep")) {
      m.fixedstep = seconds(true);
    } else if (sim::EqualsNoCase(key, "Key")) {
      // The parser's message knows nothing of the file, so it is thrown again with file and line
      // in front.
      try {
        m.keys.push_back(ParseTimedKey(rest));
      } catch (const UsageError &e) {
        fail(e.what());
      }
    } else if (sim::EqualsNoCase(key, "Input")) {
      try {
        m.inputs.push_back(ParseTimedInput(rest));
      } catch (const UsageError &e) {
        fail(e.what());
      }
    } else if (sim::EqualsNoCase(key, "Expect")) {
      Expectation e;
      e.line = number;
      std::istringstream parts(rest);
      std::string value;
      parts >> e.figure >> e.op >> value;
      if (!FindFigure(e.figure)) fail("Expect: no figure named \"" + e.figure + "\"; the figures are " + FigureList());
      const auto v = ParseDecimal(value);
      std::string extra;
      // The parts are split at spaces: "< 8" passes, "<8" does not, and a word after the number,
      // such as a unit, is refused.
      if ((e.op != "<" && e.op != "<=" && e.op != ">" && e.op != ">=") || !v || (parts >> extra)) {
        fail("Expect \"" + rest + "\": wanted a figure, one of < <= > >=, and a number");
      }
      e.value = *v;
      m.expectations.push_back(e);
    } else if (sim::EqualsNoCase(key, "Flown")) {
      m.flown = seconds(false);
    } else if (sim::EqualsNoCase(key, "Start")) {
      const auto n = sim::ParseDecimals(rest);
      // Longitudes up to 360 either way pass, so both -90 and 270 are accepted.
      if (!n || n->size() != 2 || std::fabs((*n)[0]) > 90 || std::fabs((*n)[1]) > 360)
        fail("Start \"" + rest + "\": wanted a latitude and a longitude in degrees");
      m.start = std::pair((*n)[0], (*n)[1]);
    } else if (sim::EqualsNoCase(key, "Figure")) {
      std::istringstream parts(rest);
      std::string name, value, extra;
      parts >> name >> value;
      const auto v = ParseDecimal(value);
      if (!FindFigure(name) || !v || (parts >> extra)) fail("Figure \"" + rest + "\": wanted a figure and its value");
      m.figures.emplace_back(name, *v);
    } else {
      fail("\"" + key +
           "\" is no line of a mission block (Title, Until, MaxSimTime, FixedStep, Key, Input, Expect, "
           "Flown, Start, Figure)");
    }
  }
  // Reaching the end of the file inside a block means that ordinary lines may have been taken for
  // mission lines, or that the block was cut short.
  if (inside) throw UsageError(file.string() + ": " + kBlock + " has no END");
  return m;
}

// Here t is the time since this flight's start, while Flown counts from the mission's. Saved at t
// = 200 with 100 s flown before, a MaxSimTime of 600 becomes 400, a key at 250 becomes one at 50,
// and Flown is 300.
std::string MissionBlock(const Mission &m, double t, double start_latitude, double start_longitude,
                         const std::map<std::string, double, std::less<>> &figures) {
  // 17 significant digits bring a double back exactly when it is read again.
  const auto number = [](double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return std::string(text);
  };
  const double flown = m.flown + t;
  std::ostringstream b;
  b << "; The stand-in runner's mission block: the mission this state was saved from, " << number(flown)
    << " s into its flight. The simulator hands it to no plugin and passes it by.\n";
  b << "BEGIN_KQ2MISSION\n";
  if (!m.title.empty()) b << "  Title " << m.title << "\n";
  // In the order of the enum behind m.until, whose value is the index.
  const char *const untils[] = {"time", "landed", "docked", "script"};
  if (m.until) b << "  Until " << untils[static_cast<int>(*m.until)] << "\n";
  // Held at 0, as the reader refuses a negative time.
  if (m.maxsimtime) b << "  MaxSimTime " << number((std::max)(*m.maxsimtime - t, 0.0)) << "\n";
  if (m.fixedstep) b << "  FixedStep " << number(*m.fixedstep) << "\n";
  // What was still to come, from the state's time on; what is behind it was pressed and typed already.
  for (const TimedKey &k : m.keys) {
    // A key due at the very time of the state counts as pressed; the 1e-9 absorbs rounding in the
    // sum of steps.
    if (k.t > t + 1e-9) b << "  Key " << number(k.t - t) << ":" << k.name << "\n";
  }
  for (const TimedInput &i : m.inputs) {
    if (i.t > t + 1e-9) b << "  Input " << number(i.t - t) << ":" << i.text << "\n";
  }
  for (const Expectation &e : m.expectations)
    b << "  Expect " << e.figure << " " << e.op << " " << number(e.value) << "\n";
  b << "  Flown " << number(flown) << "\n";
  b << "  Start " << number(start_latitude) << " " << number(start_longitude) << "\n";
  for (const auto &[name, value] : figures) {
    // Infinite and NaN figures are left out of the block.
    if (std::isfinite(value)) b << "  Figure " << name << " " << number(value) << "\n";
  }
  b << "END\n";
  return b.str();
}

// Whatever is not one of the first three counts as ">="; ReadMission lets no fifth operator
// through. A NaN value meets no expectation, as every comparison with it is false.
bool Met(const Expectation &e, double value) {
  if (e.op == "<") return value < e.value;
  if (e.op == "<=") return value <= e.value;
  if (e.op == ">") return value > e.value;
  return value >= e.value;
}

}  // namespace runner
