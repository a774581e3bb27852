// The mission block of a scenario file: what it sets, and the line it names for what it cannot read.
#include "mission.h"

#include <OrbiterAPI.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Writes small scenario files that differ in their mission block, reads each with
// runner::ReadMission and checks the Mission or the UsageError that comes back. Every test goes
// through Read, which puts the same environment and ships blocks before the text it is given and
// reuses the fixture's one path. The saved-state test closes the loop by feeding the text of
// runner::MissionBlock back through Read.
class MissionBlock : public ::testing::Test {
 protected:
  // The process id keeps test processes that run side by side from writing and deleting each
  // other's file.
  void SetUp() override { file_ = fs::temp_directory_path() / ("kq2_mission_" + std::to_string(::getpid()) + ".scn"); }
  void TearDown() override { fs::remove(file_); }

  runner::Mission Read(const std::string &block) {
    std::ofstream(file_) << "BEGIN_ENVIRONMENT\n  System Sol\n  Script KQ2/x\nEND_ENVIRONMENT\n"
                            "BEGIN_SHIPS\nEND_SHIPS\n"
                         << block;
    return runner::ReadMission(file_);
  }

  fs::path file_;
};

TEST_F(MissionBlock, SetsTheFlightAndItsPromises) {
  const runner::Mission m = Read(
      "BEGIN_KQ2MISSION\n"
      "  Title  Down under the chutes\n"
      "  until LANDED       ; any case, comments stripped\n"
      "  MaxSimTime 3000\n"
      "  FixedStep 0.05\n"
      "  Key 70:Ctrl+D\n"
      "  Input 30:250\n"
      "  Expect touchdown_speed < 8\n"
      "  Expect apogee >= 1e3\n"
      "END\n");
  EXPECT_EQ(m.title, "Down under the chutes");
  EXPECT_EQ(m.until, runner::Until::kLanded);
  EXPECT_EQ(m.maxsimtime, 3000);
  EXPECT_EQ(m.fixedstep, 0.05);
  ASSERT_EQ(m.keys.size(), 1u);
  EXPECT_TRUE(m.keys[0].ctrl);
  EXPECT_EQ(m.keys[0].code, static_cast<DWORD>(OAPI_KEY_D));
  ASSERT_EQ(m.inputs.size(), 1u);
  EXPECT_EQ(m.inputs[0].text, "250");
  ASSERT_EQ(m.expectations.size(), 2u);
  EXPECT_EQ(m.expectations[1].figure, "apogee");
  EXPECT_EQ(m.expectations[1].line, 15);
  // A promise is kept on the side it names, the bound itself included only by <= and >=.
  EXPECT_TRUE(runner::Met(m.expectations[0], 7.99));
  EXPECT_FALSE(runner::Met(m.expectations[0], 8));
  EXPECT_TRUE(runner::Met(m.expectations[1], 1000));
  EXPECT_FALSE(runner::Met(m.expectations[1], 999));
}

// A state saved 400 s into a mission carries its block: what is still to come moved to the state's time, and
// how far the mission had come, read back as written.
TEST_F(MissionBlock, ASavedStateCarriesTheMissionItCameFrom) {
  const runner::Mission m = Read(
      "BEGIN_KQ2MISSION\n  Title Down\n  Until landed\n  MaxSimTime 3000\n  FixedStep 0.05\n"
      "  Key 70:Ctrl+D\n  Key 500:L\n  Input 450:250\n  Expect touchdown_speed < 8\n  Flown 100\nEND\n");
  const std::string block =
      runner::MissionBlock(m, 400, 12.5, -108.25, {{"apogee", 120000.5}, {"capture_time", 25.25}});
  const runner::Mission back = Read(block);
  EXPECT_EQ(back.title, "Down");
  EXPECT_EQ(back.until, runner::Until::kLanded);
  // With the state taken at 400 s, 3000 leaves 2600, the key at 500 comes back at 100 and the
  // input at 450 at 50, while Flown grows from 100 to 500.
  EXPECT_EQ(back.maxsimtime, 2600);
  EXPECT_EQ(back.fixedstep, 0.05);
  ASSERT_EQ(back.keys.size(), 1u) << block;  // the one at 70 s was pressed before the state
  EXPECT_EQ(back.keys[0].t, 100);
  EXPECT_EQ(back.keys[0].name, "L");
  ASSERT_EQ(back.inputs.size(), 1u);
  EXPECT_EQ(back.inputs[0].t, 50);
  ASSERT_EQ(back.expectations.size(), 1u);
  EXPECT_EQ(back.expectations[0].value, 8);
  EXPECT_EQ(back.flown, 500);
  ASSERT_TRUE(back.start);
  // Halves and quarters are exact in binary, so plain equality holds as long as the block writes
  // every digit.
  EXPECT_EQ(back.start->first, 12.5);
  EXPECT_EQ(back.start->second, -108.25);
  const std::vector<std::pair<std::string, double>> figures = {{"apogee", 120000.5}, {"capture_time", 25.25}};
  EXPECT_EQ(back.figures, figures);
}

TEST_F(MissionBlock, AScenarioWithoutOneIsAMissionWithNothingOfItsOwn) {
  const runner::Mission m = Read("BEGIN_MFD Left\n  TYPE Orbit\nEND_MFD\n");
  // An unset optional tells a block that says nothing from one that sets a value; the unrelated
  // MFD block is passed over.
  EXPECT_FALSE(m.until);
  EXPECT_FALSE(m.maxsimtime);
  EXPECT_TRUE(m.expectations.empty());
}

TEST_F(MissionBlock, NamesTheLineItCannotRead) {
  struct Case {
    const char *line;
    const char *says;
  };
  const Case cases[] = {
      {"Until splash-down", "wanted time, landed, docked or script"},
      {"MaxSimTime nan", "wanted a non-negative number of seconds"},
      {"FixedStep 0", "wanted a positive number of seconds"},
      {"Key 5:Q+", "cannot name the key"},
      {"Input later", "is not of the form T:TEXT"},
      {"Expect top_speed < 8", "no figure named \"top_speed\"; the figures are flight_time, "},
      {"Expect apogee = 8", "one of < <= > >="},
      {"Expect apogee < high", "one of < <= > >="},
      {"Expect apogee < 8 m", "one of < <= > >="},
      {"Landing soft", "\"Landing\" is no line of a mission block"},
      {"Flown -1", "wanted a non-negative number of seconds"},
      {"Start 91 0", "wanted a latitude and a longitude in degrees"},
      {"Start 0x1 0", "wanted a latitude and a longitude in degrees"},
      {"Figure top_speed 8", "Figure \"top_speed 8\": wanted a figure and its value"},
      {"Figure apogee inf", "wanted a figure and its value"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    try {
      Read(std::string("BEGIN_KQ2MISSION\n  Title T\n  ") + c.line + "\nEND\n");
      ADD_FAILURE() << "accepted";
    } catch (const runner::UsageError &e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind(file_.string() + ":9: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
  }
  // A block that runs to the end of the file without its END is refused as well.
  EXPECT_THROW(Read("BEGIN_KQ2MISSION\n  Title T\n"), runner::UsageError);
}

}  // namespace
