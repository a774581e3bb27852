// The names a mission shared by both editions of the simulator's Lua may use: every one exists, and they answer
// as the simulator's do on the stand-in's world (tables, jobs, files run, positions, propellant, references).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/script/mission_script.h"
#include "tests/capsule/capsule_test_support.h"

namespace {

const char *const kCapsuleInOrbit =
    "BEGIN_SHIPS\nKQ2-1:KQ2/kq2_capsule\n  STATUS Orbiting Earth\n  RPOS 6771010 0 0\n  RVEL 0 0 7672.593\n"
    "  PRPLEVEL 0:1\nEND\nEND_SHIPS\n";

class SharedNames : public ::testing::Test {
 protected:
  sim::World &Fly(const std::string &script) {
    std::filesystem::create_directories(root_.path() / "Script/T");
    root_.Write("Script/T/s.lua", script);
    world_.reset();
    world_ = std::make_unique<sim::World>(kq2test::Config(root_.path()));
    world_->LoadScenarioText("BEGIN_ENVIRONMENT\n  System Sol\n  Script T/s\nEND_ENVIRONMENT\n" + std::string(kCapsuleInOrbit),
                             "mission.scn");
    return *world_;
  }
  std::vector<std::string> Prints() const {
    std::vector<std::string> out;
    for (const sim::Event &e : world_->Events())
      if (e.kind == "print" || e.kind == "script") out.push_back(e.text);
    return out;
  }

  kq2test::ScratchRoot root_;
  std::unique_ptr<sim::World> world_;
};

TEST_F(SharedNames, EveryNameBothEditionsShareExists) {
  Fly(R"lua(
local missing = {}
local function need(where, t, names, kind)
  for name in names:gmatch("%S+") do
    if type(t[name]) ~= kind then missing[#missing + 1] = where .. name end
  end
end
need("", _G, "PI PI05 RAD DEG C0 TAUA AU GGRAV G0 ATMP ATMD", "number")
need("", _G, "ktable OAPI_KEY ALTMODE REFFRAME THGROUP proc oapi vessel", "table")
need("", _G, "run run_global", "function")
need("proc.", proc, "skip wait_simtime wait_simdt wait_frames wait_ge wait_le bg kill wait_systime wait_sysdt wait_input",
     "function")
need("oapi.", oapi, [[get_simtime get_simstep get_systime get_sysstep get_simmjd get_tacc set_tacc get_pause set_pause
  get_objhandle get_objcount get_objname del_vessel get_equpos get_altitude get_airspeed get_groundspeed get_globalpos
  get_relativepos get_mass get_propellanthandle get_propellantmass dbg_out create_annotation del_annotation]], "function")
local note = oapi.create_annotation()
need("annotation:", note, "set_text set_pos set_size set_colour", "function")
need("vessel.", vessel, "get_count get_handle get_focushandle get_interface get_focusinterface", "function")
local v = vessel.get_focusinterface()
need("v:", v, [[get_name get_classname get_handle send_bufferedkey get_altitude get_airspeed
  get_groundspeed is_landed get_groundcontact get_mass get_propellantcount get_propellanthandle get_propellantmass
  get_propellantmaxmass get_totalpropellantmass get_thrustergrouplevel get_thrustergrouphandle get_globalpos
  get_relativepos get_rotationmatrix get_gravityref get_surfaceref get_dockcount get_dockhandle get_dockstatus undock
  get_attachmentcount get_attachmenthandle get_attachmentstatus get_attachmentid get_attachmentindex]], "function")
print("missing: " .. table.concat(missing, " "))
local keys = 0
for _ in pairs(OAPI_KEY) do keys = keys + 1 end
print(keys, OAPI_KEY.ESCAPE, OAPI_KEY["1"], OAPI_KEY["0"], OAPI_KEY.M, OAPI_KEY.F1, OAPI_KEY.F10, OAPI_KEY.F11,
      OAPI_KEY.NUMPADENTER, OAPI_KEY.DELETE)
print(REFFRAME.GLOBAL, REFFRAME.LOCAL, REFFRAME.REFLOCAL, REFFRAME.HORIZON, THGROUP.MAIN, THGROUP.HOVER,
      THGROUP.ATT_PITCHUP, THGROUP.ATT_BACK)
)lua");
  world_->Step();
  EXPECT_EQ(Prints(), (std::vector<std::string>{"missing: ", "100\t1\t2\t11\t50\t59\t68\t87\t156\t211",
                                                "0\t1\t2\t3\t0\t2\t3\t14"}));
}

// proc.bg: the first cycle at once, then one at each of the trunk's skips, and one a frame once the main chunk has
// returned; a job's error goes unheard; a killed job runs no more, and with no job left the script ends.
TEST_F(SharedNames, BackgroundJobsRunBesideTheTrunkAndAfterIt) {
  sim::World &w = Fly(R"lua(
n = 0
local id = proc.bg(function() while true do n = n + 1 proc.skip() end end)
print("first", n)
proc.skip()
print("after a skip", n)
proc.bg(function() error("unheard") end)
local done = proc.bg(function() proc.wait_frames(3) print("job done", n) end)
print("ids", id, done)
)lua");
  for (int i = 0; i < 6; ++i) w.Step();
  // The main chunk returned in frame 2 with n = 2; then job 1 a cycle a frame, and the last job (in the slot the
  // failed one left) done after its three skips.
  EXPECT_EQ(Prints(), (std::vector<std::string>{"first\t1", "after a skip\t2", "ids\t1\t2", "job done\t5"}));
  EXPECT_FALSE(w.Script()->Finished()) << "job 1 runs on";

  sim::World &k = Fly("local id = proc.bg(function() while true do proc.skip() end end)\nproc.kill(id)\n");
  k.Step();
  k.Step();
  EXPECT_TRUE(k.Script()->Finished());
  EXPECT_FALSE(k.Script()->Failed());

  // The slots a sweep frees and a job killed twice leave the job that remains its cycle at every trunk skip.
  Fly(R"lua(
n = 0
proc.bg(function() error("dead at once") end)
local b = proc.bg(function() proc.skip() end)
proc.bg(function() while true do n = n + 1 proc.skip() end end)
proc.kill(b)
proc.kill(b)
proc.skip()
proc.skip()
print("cycles", n)
)lua");
  for (int i = 0; i < 3; ++i) world_->Step();
  EXPECT_EQ(Prints(), (std::vector<std::string>{"cycles\t3"}));
}

TEST_F(SharedNames, RunFindsScriptsAndRootFilesAndNothingOutside) {
  std::filesystem::create_directories(root_.path() / "Script/T");
  root_.Write("Script/T/lib.lua", "shared_value = (shared_value or 0) + 1\nreturn 'lib'\n");
  Fly(R"lua(
print(run("T/lib"), shared_value)
print(run_global("Script/T/lib.lua"), shared_value)
print(pcall(run, "../../etc/passwd"))
print(pcall(run_global, "../outside.lua"))
)lua");
  world_->Step();
  const auto p = Prints();
  ASSERT_EQ(p.size(), 4u) << p.back();
  EXPECT_EQ(p[0], "lib\t1");
  EXPECT_EQ(p[1], "lib\t2");
  EXPECT_EQ(p[2].rfind("false\t", 0), 0u) << p[2];
  EXPECT_NE(p[3].find("not a file inside the root folder"), std::string::npos) << p[3];
}

// The capsule in orbit, read through both libraries: the same answers either way, and as its state has them.
TEST_F(SharedNames, PositionsPropellantAndReferencesAnswerAsTheVesselStands) {
  sim::World &w = Fly(R"lua(
local v = vessel.get_focusinterface()
local h = v:get_handle()
local earth = oapi.get_objhandle("EARTH")
print(oapi.get_objcount(), oapi.get_objname(earth), oapi.get_objname(h), earth == v:get_gravityref(),
      earth == v:get_surfaceref(), oapi.get_objhandle("nobody"))
local p, q, r = v:get_globalpos(), oapi.get_globalpos(h), v:get_relativepos(earth)
print(p.x == q.x and p.z == q.z and r.y == p.y, string.format("%.0f", p.x))
local e = oapi.get_equpos()
print(string.format("%.0f %.3f", e.rad - 6371010, e.lat), string.format("%.0f", oapi.get_altitude()))
local m = v:get_rotationmatrix()
print(string.format("%.6f", m.m11 * m.m11 + m.m12 * m.m12 + m.m13 * m.m13))
local tank = v:get_propellanthandle(0)
print(v:get_propellantcount(), v:get_propellantmass(tank) == oapi.get_propellantmass(tank),
      v:get_propellantmaxmass(tank), v:get_totalpropellantmass(), v:get_propellanthandle(99))
print(v:get_thrustergrouplevel(THGROUP.ATT_PITCHUP), v:get_dockcount(), v:get_dockstatus(v:get_dockhandle(0)),
      v:get_attachmentcount(true), v:get_attachmentcount(false), v:get_attachmentid(v:get_attachmenthandle(true, 1)),
      v:get_attachmentindex(v:get_attachmenthandle(true, 1)), v:get_attachmentstatus(v:get_attachmenthandle(true, 0)))
oapi.set_tacc(1e9)
oapi.set_pause(true)
print(oapi.get_tacc(), oapi.get_pause(), oapi.get_systime() == oapi.get_simtime(), oapi.get_simmjd() > 50000)
)lua");
  w.Step();
  const auto p = Prints();
  std::string all;
  for (const std::string &line : p) all += line + "\n";
  ASSERT_EQ(p.size(), 7u) << all;
  EXPECT_EQ(p[0], "2\tEarth\tKQ2-1\ttrue\ttrue\tnil");
  EXPECT_EQ(p[1].rfind("true\t", 0), 0u) << p[1];
  EXPECT_EQ(p[3], "1.000000");
  EXPECT_EQ(p[4], "1\ttrue\t1300\t1300\tnil");
  EXPECT_EQ(p[5], "0\t1\tnil\t2\t0\tRV\t1\tnil");
  EXPECT_EQ(p[6], "100000\ttrue\ttrue\ttrue");
  // Radius less mean radius is the altitude above it.
  const std::string alt = p[2].substr(p[2].rfind('\t') + 1);
  EXPECT_EQ(p[2].substr(0, p[2].find(' ')), alt) << p[2];
}

}  // namespace
