// Room scenario/: scenario and class files read into records; it uses vessel/ and the rooms below.
//
// Scenario files (.scn), their layout: BEGIN_DESC the description (kept to be written back);
// BEGIN_ENVIRONMENT the planetary system (only Sol) and the date (Date MJD / JD / JE); BEGIN_FOCUS the focus
// vessel (Ship); BEGIN_SHIPS ... END_SHIPS one block per vessel: a "name:class" line (the class is the name
// when there is no ':'), its lines, END. Section headers are matched without regard to case, as prefixes;
// other blocks (camera, panels, plugins) are skipped. What the vessel lines mean is Vessel::ParseScenarioLineEx
// (sim/vessel/vessel_scenario.cpp); the loading is World::LoadScenario (sim/world/world_load.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/files/files.h"

namespace sim {

struct ScenarioShip {
  std::string name;
  std::string class_name;
  int line = 0;                   // of the "name:class" line
  std::vector<File::Line> lines;  // the block's lines up to and including its END
};

struct Scenario {
  std::string label;  // the file it came from, for messages
  bool has_description = false;
  std::vector<std::string> description;  // the lines between BEGIN_DESC and END_DESC, as they are
  std::optional<double> mjd;             // [days]
  std::string script;                    // the name on the Script line (Script/<name>.lua); empty: none
  std::string focus;
  int focus_line = 0;
  std::vector<ScenarioShip> ships;
  // BEGIN_MFD Left, Right, 3 ... 12: the display (0, 1, 2 ... 11) and the mode of its TYPE line (MFD_ORBIT ...),
  // as the simulator reads them; a TYPE it does not know opens nothing.
  std::vector<std::pair<int, int>> displays;
};

// Throws sim::Error "label:line: message" for a file that does not hold together: a block that never ends,
// a vessel line without a name, a date that is no number, a system other than Sol.
Scenario ParseScenario(const File &f);

}  // namespace sim
