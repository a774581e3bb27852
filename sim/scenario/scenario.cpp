/*
 * Turns the lines of a scenario file into a Scenario record in one forward pass. ParseScenario
 * looks for section headers and hands each section to its reader, and one line index runs through
 * them: a reader that takes it by reference leaves it on the section's end line, so the main
 * loop's own step moves past it. Lines outside a section are passed over. Broken structure ends
 * the pass with an Error, so a caller gets a whole record or none.
 */
#include "sim/scenario/scenario.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "sim/files/error.h"
#include "sim/vessel/vessel.h"

namespace sim {

namespace {

// Being [[noreturn]], it lets BlockUntil and ReadShips end in a call to it without returning a
// value.
[[noreturn]] void Fail(const File &f, int line, const std::string &what) {
  throw Error(f.label() + ":" + std::to_string(line) + ": " + what);
}

// The lines of a block from `i` (just after its header) up to the line `end` (any case); `i` is left on
// the end line. Fails at the end of the file.
std::vector<File::Line> BlockUntil(const File &f, size_t &i, const std::string &end, int header_line,
                                   const std::string &what) {
  std::vector<File::Line> out;
  const auto &lines = f.lines();
  for (; i < lines.size(); ++i) {
    if (EqualsNoCase(StripComment(lines[i].text), end)) return out;
    // The line is kept as read; comments are stripped only for the comparison, so each caller
    // decides whether they matter.
    out.push_back(lines[i]);
  }
  Fail(f, header_line, what + " has no " + end);
}

// Unknown keys are ignored and a repeated Date or Script overrides the earlier one. Without a
// Date, mjd stays unset.
void ReadEnvironment(const File &f, const std::vector<File::Line> &lines, Scenario &sc) {
  for (const File::Line &line : lines) {
    std::istringstream in(StripComment(line.text));
    std::string key, kind, value;
    in >> key;
    if (EqualsNoCase(key, "System")) {
      in >> value;
      if (!EqualsNoCase(value, "Sol")) {
        Fail(f, line.number,
             "System " + (value.empty() ? std::string("needs a name") : value + ": the only system is Sol"));
      }
      continue;
    }
    if (EqualsNoCase(key, "Script")) {
      // Takes the rest of the line, where >> would cut a script name at its first blank.
      std::getline(in, value);
      sc.script = Trim(value);
      continue;
    }
    if (!EqualsNoCase(key, "Date")) continue;
    in >> kind >> value;
    auto d = ParseDouble(value);
    if (!d) Fail(f, line.number, "Date needs MJD, JD or JE and a number");
    if (EqualsNoCase(kind, "MJD")) {
      sc.mjd = *d;
    } else if (EqualsNoCase(kind, "JD")) {
      // JD 2451545.0 gives MJD 51544.5.
      sc.mjd = *d - 2400000.5;
    } else if (EqualsNoCase(kind, "JE")) {
      // Julian epoch in years of 365.25 days counted from 2000.0: JE 2001.0 gives 51909.75.
      sc.mjd = 51544.5 + (*d - 2000.0) * 365.25;
    } else {
      Fail(f, line.number, "Date needs MJD, JD or JE and a number");
    }
  }
}

void ReadShips(const File &f, size_t &i, int header_line, Scenario &sc) {
  const auto &lines = f.lines();
  for (; i < lines.size(); ++i) {
    const std::string text = StripComment(lines[i].text);
    if (text.empty()) continue;
    if (EqualsNoCase(text, "END_SHIPS")) return;
    ScenarioShip ship;
    ship.line = lines[i].number;
    const size_t colon = text.find(':');
    // Without a colon, substr(0, npos) is the whole line. "A:B" gives name A and class B; "A:"
    // leaves the class empty, and the name stands in for it below.
    ship.name = Trim(text.substr(0, colon));
    ship.class_name = colon == std::string::npos ? ship.name : Trim(text.substr(colon + 1));
    if (ship.name.empty()) Fail(f, ship.line, "a vessel without a name");
    if (ship.class_name.empty()) ship.class_name = ship.name;
    for (++i;; ++i) {
      if (i >= lines.size()) Fail(f, ship.line, "vessel " + ship.name + " has no END");
      const std::string body = StripComment(lines[i].text);
      // An END_SHIPS here means that the vessel's END is missing; reading on would take lines of
      // later sections into this vessel.
      if (EqualsNoCase(body, "END_SHIPS")) Fail(f, ship.line, "vessel " + ship.name + " has no END");
      // Stored before the END test, so that the block includes its END line.
      ship.lines.push_back(lines[i]);
      if (EqualsNoCase(body, "END")) break;
    }
    sc.ships.push_back(std::move(ship));
  }
  Fail(f, header_line, "BEGIN_SHIPS has no END_SHIPS");
}

// A display's block: its header names it, its first TYPE line its mode (the simulator's prefixes). The lines
// stay for the block's end to be found after.
void ReadDisplay(const File &f, size_t from, const std::string &header, Scenario &sc) {
  // Skips the 9 characters of "BEGIN_MFD", which the caller has already matched.
  std::istringstream head(header.substr(9));
  std::string which;
  head >> which;
  int id = EqualsNoCase(which, "Left") ? 0 : EqualsNoCase(which, "Right") ? 1 : -1;
  // At most two digits, so stoi cannot overflow. "3" gives 2, while "0" gives -1 and is dropped
  // below.
  if (id < 0 && !which.empty() && which.find_first_not_of("0123456789") == std::string::npos && which.size() <= 2)
    id = std::stoi(which) - 1;
  if (id < 0 || id >= MAXMFD) return;
  static const std::pair<const char *, int> kTypes[] = {
      {"Orbit", MFD_ORBIT},     {"Surface", MFD_SURFACE}, {"Map", MFD_MAP},     {"HSI", MFD_HSI},
      {"Launch", MFD_LANDING},  {"Docking", MFD_DOCKING}, {"OAlign", MFD_OPLANEALIGN},
      {"OSync", MFD_OSYNC},     {"Transfer", MFD_TRANSFER}, {"COM/", MFD_COMMS}};
  const auto &lines = f.lines();
  for (size_t i = from; i < lines.size(); ++i) {
    const std::string body = StripComment(lines[i].text);
    // As a prefix this stops at both END and END_MFD; a block without a TYPE line adds no display.
    if (StartsWithNoCase(body, "END")) return;
    if (!StartsWithNoCase(body, "TYPE")) continue;
    const std::string type = Trim(body.substr(4));
    for (const auto &[name, mode] : kTypes) {
      if (StartsWithNoCase(type, name)) {
        sc.displays.push_back({id, mode});
        break;
      }
    }
    // Only the first TYPE line counts, even when its mode is unknown.
    return;
  }
}

}  // namespace

Scenario ParseScenario(const File &f) {
  Scenario sc;
  sc.label = f.label();
  const auto &lines = f.lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string text = StripComment(lines[i].text);
    const int number = lines[i].number;
    if (!StartsWithNoCase(text, "BEGIN_")) continue;
    // The readers expect the index just after the header.
    ++i;
    if (StartsWithNoCase(text, "BEGIN_DESC")) {
      sc.has_description = true;
      for (const File::Line &line : BlockUntil(f, i, "END_DESC", number, "BEGIN_DESC")) {
        // Uses the unstripped text: comment marks and leading blanks belong to the description,
        // and only trailing blanks go.
        std::string raw = line.text;
        while (!raw.empty() && (raw.back() == '\r' || raw.back() == ' ' || raw.back() == '\t')) raw.pop_back();
        sc.description.push_back(raw);
      }
    } else if (StartsWithNoCase(text, "BEGIN_SHIPS")) {
      ReadShips(f, i, number, sc);
    } else if (StartsWithNoCase(text, "BEGIN_ENVIRONMENT")) {
      ReadEnvironment(f, BlockUntil(f, i, "END_ENVIRONMENT", number, "BEGIN_ENVIRONMENT"), sc);
    } else if (StartsWithNoCase(text, "BEGIN_FOCUS")) {
      for (const File::Line &line : BlockUntil(f, i, "END_FOCUS", number, "BEGIN_FOCUS")) {
        std::istringstream in(StripComment(line.text));
        std::string key, name;
        in >> key >> name;
        if (EqualsNoCase(key, "Ship")) {
          sc.focus = name;
          sc.focus_line = line.number;
        }
      }
    } else {
      if (StartsWithNoCase(text, "BEGIN_MFD")) ReadDisplay(f, i, text, sc);
      // Blocks of the simulator or of plugins: BEGIN_X ... END_X (a header may go on, "BEGIN_MFD Left"), or
      // BEGIN_<module> ... END.
      const size_t blank = text.find_first_of(" \t");
      // For "BEGIN_MFD Left" the blank is at 9, so 3 characters from position 6 give "END_MFD".
      const std::string end = "END_" + text.substr(6, blank == std::string::npos ? std::string::npos : blank - 6);
      // Blocks do not nest: a header inside one means that its end is missing, and that block would swallow
      // every section up to the next END, the vessels with it.
      for (; i < lines.size(); ++i) {
        const std::string body = StripComment(lines[i].text);
        if (EqualsNoCase(body, end) || EqualsNoCase(body, "END")) break;
        if (StartsWithNoCase(body, "BEGIN_")) {
          Fail(f, number,
               text + " has no " + end + " before the " + body + " of line " + std::to_string(lines[i].number));
        }
      }
      if (i >= lines.size()) Fail(f, number, text + " has no " + end);
    }
  }
  return sc;
}

}  // namespace sim
