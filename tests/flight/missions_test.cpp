// Every shipped mission flown as kq2sim flies it: it ends as its summary says, keeping the figures it promises,
// and tells its flight in words, with a picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "options.h"
#include "runner.h"
#include "tests/capsule/capsule_test_support.h"

namespace {

namespace fs = std::filesystem;

struct MissionCase {
  const char *name;
  std::vector<const char *> keys;  // what its script asks of the capsule
  std::vector<const char *> told;  // lines of the flight, in this order
};

void PrintTo(const MissionCase &c, std::ostream *os) { *os << c.name; }

// Whether the capsule of this build answers a key (the mechanisms come one by one).
bool CapsuleUses(DWORD key) {
  sim::World world(kq2test::Config(KQ2_ROOT_DIR));
  ::Vessel &v = kq2test::NewCapsule(world);
  return world.SendKey(key, true, v.Handle()) == 1;
}

class Missions : public ::testing::TestWithParam<MissionCase> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kq2_missions_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(Missions, EndsAsItsSummarySays) {
  const MissionCase &c = GetParam();
  for (const char *key : c.keys) {
    if (!CapsuleUses(runner::ParseTimedKey(std::string("0:") + key).code)) {
      GTEST_SKIP() << "the capsule does not answer key " << key << " yet";
    }
  }
  runner::Options o;
  o.root = KQ2_ROOT_DIR;
  o.scenario = c.name;
  o.sound = true;
  o.plot = dir_ / "flight.png";
  o.telemetry = dir_ / "flight.csv";
  std::ostringstream out;
  const int status = runner::Fly(o, out);
  const std::string text = out.str();
  std::printf("%s", text.c_str());
  EXPECT_EQ(status, 0) << text;
  EXPECT_NE(text.find("Every promised figure was met."), std::string::npos) << text;

  size_t at = 0;
  for (const char *line : c.told) {
    const size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << "\"" << line << "\" after position " << at << " of\n" << text;
    if (found != std::string::npos) at = found;
  }
  // In the words of the flight: no mesh names, no touchdown of what was made on the ground.
  EXPECT_EQ(text.find("KQ2/KQ2_"), std::string::npos) << text;
  EXPECT_EQ(text.find("MainChute comes down"), std::string::npos) << text;

  std::ifstream png(o.plot, std::ios::binary);
  char signature[8] = {};
  png.read(signature, 8);
  EXPECT_EQ(std::string(signature, 8), "\x89PNG\r\n\x1a\n");
  // A row a second, the start and the end included.
  std::ifstream csv(o.telemetry);
  std::string header, row, last;
  std::getline(csv, header);
  long rows = 0;
  while (std::getline(csv, row)) ++rows, last = row;
  const double end = std::stod(last);
  EXPECT_NEAR(rows, std::floor(end) + 2, 1.0) << end;
  EXPECT_NE(header.find("vertical_speed_mps"), std::string::npos);
}

// The names a line of Lua calls: chains such as `a.b:c` right before a `(`, outside strings and comments.
std::vector<std::string> CalledNames(const std::string &line) {
  std::vector<std::string> names;
  std::string name;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '-' && i + 1 < line.size() && line[i + 1] == '-') break;
    if (c == '\'' || c == '"') {
      i = line.find(c, i + 1);
      if (i == std::string::npos) break;
      name.clear();
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || ((c == '.' || c == ':') && !name.empty())) {
      name += c;
    } else if (c == '(') {
      if (!name.empty()) names.push_back(name);
      name.clear();
    } else if (c != ' ' || line.find_first_not_of(' ', i) == std::string::npos ||
               line[line.find_first_not_of(' ', i)] != '(') {
      name.clear();  // blanks may stand between a name and its '(' only
    }
  }
  return names;
}

// The scripts must run in the simulator as they are, 2016 and later: they call nothing but what both have
// (the simulator's Lua interface, "names safe in both versions"), Lua's own print and their own functions.
TEST(MissionScripts, CallOnlyWhatBothSimulatorsHave) {
  const std::set<std::string> functions = {
      "print", "run", "run_global",
      // proc
      "proc.skip", "proc.wait_simtime", "proc.wait_simdt", "proc.wait_frames", "proc.wait_ge", "proc.wait_le",
      "proc.bg", "proc.kill",
      // oapi
      "oapi.get_simtime", "oapi.get_simstep", "oapi.get_systime", "oapi.get_sysstep", "oapi.get_simmjd",
      "oapi.get_tacc", "oapi.set_tacc", "oapi.get_pause", "oapi.set_pause", "oapi.get_objhandle",
      "oapi.get_objcount", "oapi.get_objname", "oapi.del_vessel", "oapi.get_equpos", "oapi.get_altitude",
      "oapi.get_airspeed", "oapi.get_groundspeed", "oapi.get_globalpos", "oapi.get_relativepos", "oapi.get_mass",
      "oapi.get_propellanthandle", "oapi.get_propellantmass", "oapi.dbg_out", "oapi.create_annotation",
      "oapi.del_annotation",
      // vessel
      "vessel.get_count", "vessel.get_handle", "vessel.get_focushandle", "vessel.get_interface",
      "vessel.get_focusinterface"};
  // Methods of a vessel object and of an annotation, called with a colon.
  const std::set<std::string> methods = {
      "get_name", "get_classname", "get_handle", "send_bufferedkey", "get_altitude", "get_airspeed",
      "get_groundspeed", "is_landed", "get_groundcontact", "get_mass", "get_propellantcount",
      "get_propellanthandle", "get_propellantmass", "get_propellantmaxmass", "get_totalpropellantmass",
      "get_thrustergrouplevel", "get_thrustergrouphandle", "get_globalpos", "get_relativepos",
      "get_rotationmatrix", "get_gravityref", "get_surfaceref", "get_dockcount", "get_dockhandle",
      "get_dockstatus", "undock", "get_attachmentcount", "get_attachmenthandle", "get_attachmentstatus",
      "get_attachmentid", "get_attachmentindex", "set_text", "set_pos", "set_size", "set_colour"};
  EXPECT_EQ(CalledNames("x = io.stdout:setvbuf('no') -- f()"), std::vector<std::string>{"io.stdout:setvbuf"});
  int scripts = 0;
  for (const auto &entry : fs::directory_iterator(fs::path(KQ2_ROOT_DIR) / "Script/KQ2")) {
    SCOPED_TRACE(entry.path().filename().string());
    ++scripts;
    std::ifstream in(entry.path());
    std::vector<std::string> lines;
    std::set<std::string> own;  // the script's own functions
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
      for (const char *def : {"local function ", "function "}) {
        if (line.rfind(def, 0) == 0) own.insert(line.substr(strlen(def), line.find('(') - strlen(def)));
      }
    }
    for (const std::string &line : lines) {
      for (const std::string &name : CalledNames(line)) {
        const size_t colon = name.find(':');
        const bool ok = colon == std::string::npos ? functions.count(name) || own.count(name)
                                                   : methods.count(name.substr(colon + 1)) > 0;
        EXPECT_TRUE(ok) << name << " in: " << line;
      }
    }
  }
  EXPECT_EQ(scripts, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, Missions,
    ::testing::Values(
        MissionCase{"Descent",
                    {"M", "L"},
                    {"key M to KQ2-1 from the script", "trunk jettisoned at 119 ", "key L to KQ2-1 from the script",
                     "drogue out at 13 6", "drogue cut loose at 2 9", "mains out at 2 9", "mains inflated",
                     "on screen: Touchdown", "touchdown at ", "KQ2-1 at rest", "  Descent\n", "    peak deceleration", "    touchdown"}},
        MissionCase{"PadAbort",
                    {"A"},
                    {"key A to KQ2-1 from the script", "KQ2-1 released from Launcher", "trunk jettisoned", "drogue out",
                     "mains out", "touchdown at ", "peak deceleration       29.77 g", "  Abort\n", "    apogee", "    distance from the pad"}},
        MissionCase{"Rendezvous",
                    {"B", "V"},
                    {"key B to KQ2-1 from the script", "on screen: Nose cone opening", "capture: KQ2-1 docks with Target",
                     "hard dock: ", "on screen: Hard docked", "on screen: Undocked", "undocked", "  Docking\n",
                     "    capture", "  Sounds\n"}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
