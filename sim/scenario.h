// Scenario files (.scn): the parts the stand-in reads so far. BEGIN_DESC and other blocks it has no use for
// are skipped; BEGIN_ENVIRONMENT gives the date (Date MJD / JD / JE); BEGIN_FOCUS the focus vessel (Ship);
// BEGIN_SHIPS ... END_SHIPS one block per vessel: a "name:class" line (the class is the name when there is
// no ':'), its lines, END. Section headers are matched without regard to case, as prefixes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/files.h"

namespace sim {

struct ScenarioShip {
  std::string name;
  std::string class_name;
  int line = 0;                   // of the "name:class" line
  std::vector<File::Line> lines;  // the block's lines up to and including its END
};

struct Scenario {
  std::string label;          // the file it came from, for messages
  std::optional<double> mjd;  // [days]
  std::string focus;
  int focus_line = 0;
  std::vector<ScenarioShip> ships;
};

// Throws sim::Error "label:line: message" for a file that does not hold together: a block that never ends,
// a vessel line without a name, a date that is no number.
Scenario ParseScenario(const File &f);

}  // namespace sim
