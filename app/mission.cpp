#include "mission.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "figures.h"
#include "numbers.h"
#include "sim/files/files.h"

namespace runner {

namespace {

const char *const kBlock = "BEGIN_KQ2MISSION";

std::string FigureList() {
  std::string list;
  for (const FigureInfo &f : Figures()) list += (list.empty() ? "" : ", ") + std::string(f.name);
  return list;
}

}  // namespace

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
    const auto fail = [&](const std::string &what) {
      throw UsageError(file.string() + ":" + std::to_string(number) + ": " + what);
    };
    std::istringstream words(line);
    std::string key, rest;
    words >> key;
    std::getline(words, rest);
    rest = sim::Trim(rest);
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
      if ((e.op != "<" && e.op != "<=" && e.op != ">" && e.op != ">=") || !v || (parts >> extra)) {
        fail("Expect \"" + rest + "\": wanted a figure, one of < <= > >=, and a number");
      }
      e.value = *v;
      m.expectations.push_back(e);
    } else {
      fail("\"" + key + "\" is no line of a mission block (Title, Until, MaxSimTime, FixedStep, Key, Input, Expect)");
    }
  }
  if (inside) throw UsageError(file.string() + ": " + kBlock + " has no END");
  return m;
}

bool Met(const Expectation &e, double value) {
  if (e.op == "<") return value < e.value;
  if (e.op == "<=") return value <= e.value;
  if (e.op == ">") return value > e.value;
  return value >= e.value;
}

}  // namespace runner
