// Every shipped mission saved part-way through its flight and flown on from the save as kq2sim flies any
// scenario: the save carries the mission it came from (its block, how far it had come, its figures so far) and
// its script starts again acting on the state it finds, so that the flight from the save keeps the mission's
// promises, judged from the mission's own block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "options.h"
#include "runner.h"

namespace {

namespace fs = std::filesystem;

struct ResumeCase {
  const char *mission;
  double every;  // [s] between saves
};

void PrintTo(const ResumeCase &c, std::ostream *os) { *os << c.mission; }

class MissionResumed : public ::testing::TestWithParam<ResumeCase> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kq2_resume_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Flies `options` with its log thrown away; what it came to.
  static runner::FlightOutcome Fly(const runner::Options &options, int *status, std::string *told = nullptr) {
    runner::FlightSetup setup;
    setup.log_file = "/dev/null";
    runner::FlightOutcome outcome;
    std::ostringstream out;
    *status = runner::Fly(options, out, setup, &outcome);
    if (told) *told = out.str();
    return outcome;
  }
  fs::path dir_;
};

TEST_P(MissionResumed, FromAnySavedPointKeepsTheMissionsPromises) {
  runner::Options whole;
  whole.root = KQ2_ROOT_DIR;
  whole.scenario = GetParam().mission;
  int status = -1;
  const runner::FlightOutcome uninterrupted = Fly(whole, &status);
  ASSERT_EQ(status, 0);
  const double length = uninterrupted.figures.at("flight_time");
  for (double t = GetParam().every; t < length; t += GetParam().every) {
    SCOPED_TRACE("saved at T+" + std::to_string(t));
    runner::Options part = whole;
    part.maxsimtime = t;
    part.until = runner::Until::kTime;
    part.save = dir_ / "saved.scn";
    Fly(part, &status);
    runner::Options resumed;
    resumed.root = KQ2_ROOT_DIR;
    resumed.scenario = part.save;
    std::string told;
    const runner::FlightOutcome outcome = Fly(resumed, &status, &told);
    EXPECT_EQ(status, 0) << told;
    EXPECT_TRUE(outcome.kept) << told;
    EXPECT_TRUE(outcome.unmet.empty()) << told;
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedMissions, MissionResumed,
                         ::testing::Values(ResumeCase{"Descent", 100}, ResumeCase{"PadAbort", 100},
                                           ResumeCase{"Rendezvous", 10}),
                         [](const auto &info) { return std::string(info.param.mission); });

}  // namespace
