// The Rendezvous mission's hard dock, flown as its script flies it, against the same flight whose script leaves
// the ring out: the ring's 500 (or 50) re-docks must leave the whole docked structure moving and turning as it
// would have, under both re-dock rules of the World and at short and long steps, for the pair of the mission and
// for the shapes a module's own measuring could get wrong: a chain of three, a capsule that is not at the
// identity attitude, a mate whose port is off its axis, and a pair loaded docked with the ring out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "sim/physics/frames.h"
#include "sim/vessel/structure.h"
#include "tests/capsule/capsule_test_support.h"

namespace {

namespace fs = std::filesystem;

const double kDeg = PI / 180.0;

struct Docked {
  VECTOR3 vel;        // of the whole structure's centre of mass [m/s]
  VECTOR3 spin;       // the target's [rad/s]
  double separation;  // [m] between the capsule's and the target's origins
  size_t members;     // vessels in the capsule's structure
};

Docked Measure(::Vessel &capsule, ::Vessel &target) {
  const sim::Structure s = sim::StructureOf(capsule);
  double m = 0;
  VECTOR3 p = _V(0, 0, 0);
  for (const ::Vessel *v : s.vessels) {
    m += v->GetMass();
    p += v->State().rvel * v->GetMass();
  }
  Docked d;
  d.vel = p / m;
  target.GetAngularVel(d.spin);
  d.separation = dist(capsule.State().rpos, target.State().rpos);
  d.members = capsule.Docked() ? s.vessels.size() : 1;
  return d;
}

std::string ReadText(const fs::path &file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Replace(std::string &text, const std::string &what, const std::string &with) {
  const size_t at = text.find(what);
  ASSERT_NE(at, std::string::npos) << what;
  text.replace(at, what.size(), with);
}

// A scratch root with the mission's script also as "rendezvous_out", whose second V (the retraction at 40 s) is
// left out, and two more targets: one with a second port on its -z end, one whose port is 1.5 m off its axis.
class Root {
 public:
  Root() {
    std::string script = ReadText(root_.path() / "Script/KQ2/rendezvous.lua");
    const std::string retract = "capsule:send_bufferedkey(ktable.V)";
    const size_t second = script.find(retract, script.find(retract) + 1);
    if (second == std::string::npos) throw std::runtime_error("the script retracts the ring with a second V");
    script.replace(second, retract.size(), "local _ = nil");
    root_.Write("Script/KQ2/rendezvous_out.lua", script);
    const std::string target = ReadText(root_.path() / "Config/Vessels/KQ2/docking_target.cfg");
    std::string two = target, off = target;
    Replace(two, "ClassName = KQ2/docking_target", "ClassName = KQ2/two_port_target");
    Replace(two, "END_DOCKLIST", "0 0 -6  0 0 -1  0 1 0\nEND_DOCKLIST");
    Replace(off, "ClassName = KQ2/docking_target", "ClassName = KQ2/offset_port_target");
    Replace(off, "0 0 6  0 0 1  0 1 0", "1.5 0 6  0 0 1  0 1 0");
    root_.Write("Config/Vessels/KQ2/two_port_target.cfg", two);
    root_.Write("Config/Vessels/KQ2/offset_port_target.cfg", off);
    mission_ = ReadText(root_.path() / "Scenarios/KQ2/Missions/Rendezvous.scn");
  }
  const fs::path &path() const { return root_.path(); }
  // The mission's scenario, with the ring left out or not, and the target of class `target`.
  std::string Mission(bool ring_out, const std::string &target = "KQ2/docking_target") const {
    std::string text = mission_;
    if (ring_out) Replace(text, "Script KQ2/rendezvous", "Script KQ2/rendezvous_out");
    Replace(text, "Target:KQ2/docking_target", "Target:" + target);
    return text;
  }

 private:
  kq2test::ScratchRoot root_;
  std::string mission_;
};

using Setup = std::function<void(sim::World &)>;

struct Flight {
  std::string scenario;   // text
  Setup setup;            // after the load, before the first step
  double until;           // [s]
  double retract_at = 0;  // [s] when the test retracts the ring itself (V); never at 0
};

// 13 s before the end the ring is still on its way in (or, loaded, not yet on its way).
const double kMidway = 13.0;  // [s]

struct Measured {
  Docked midway, end;
};

Measured Fly(const Root &root, const Flight &f, double dt, sim::DockRule rule) {
  sim::WorldConfig config = kq2test::Config(root.path());
  config.dt = dt;
  config.dock_rule = rule;
  sim::World world(config);
  world.LoadScenarioText(f.scenario, "Rendezvous");
  if (f.setup) f.setup(world);
  ::Vessel &capsule = *world.Find("KQ2-1"), &target = *world.Find("Target");
  Measured m;
  const long steps = std::lround(f.until / dt), midway = std::lround((f.until - kMidway) / dt);
  for (long n = 0; n < steps; ++n) {
    if (n == midway) m.midway = Measure(capsule, target);
    if (f.retract_at > 0 && n == std::lround(f.retract_at / dt)) {
      oapiGetVesselInterface(capsule.Handle())->SendBufferedKey(OAPI_KEY_V);
    }
    world.Step();
  }
  m.end = Measure(capsule, target);
  return m;
}

// A third vessel, 20 t, docked behind the two-port target before the flight.
void AddModule(sim::World &world) {
  VESSEL &target = *oapiGetVesselInterface(world.Find("Target")->Handle());
  VESSELSTATUS vs;
  target.GetStatus(vs);
  OBJHANDLE module = world.CreateVessel("Module", "KQ2/docking_target", vs);
  ASSERT_EQ(oapiGetVesselInterface(module)->Dock(target.GetHandle(), 0, 1, 2), 0);
}

// The whole scene turned about the capsule, so that the capsule flies at attitude (30°, 40°, 50°).
void Turn(sim::World &world) {
  const MATRIX3 q = sim::phys::EulerToMatrix(_V(30 * kDeg, 40 * kDeg, 50 * kDeg));
  const sim::FlightState c = world.Find("KQ2-1")->State();
  for (const char *name : {"KQ2-1", "Target"}) {
    sim::FlightState &s = world.Find(name)->MutableState();
    s.rpos = c.rpos + mul(q, s.rpos - c.rpos);
    s.rvel = c.rvel + mul(q, s.rvel - c.rvel);
    s.R = mul(q, s.R);
  }
}

// The target moved so that its port, 1.5 m off its axis, meets the capsule's where the mission's would.
void ShiftOffsetTarget(sim::World &world) {
  sim::FlightState &s = world.Find("Target")->MutableState();
  s.rpos -= mul(s.R, _V(1.5, 0, 0));
}

// The flight with the ring left out, saved at 40 s while docked with the ring out, without its script: loaded,
// the pair is joined at the retracted ring's port and the capsule puts itself back at the extended one.
std::string SavedRingOut(const Root &root, double dt, sim::DockRule rule) {
  sim::WorldConfig config = kq2test::Config(root.path());
  config.dt = dt;
  config.dock_rule = rule;
  const fs::path file = root.path() / "Scenarios/ring_out.scn";
  {
    sim::World world(config);
    world.LoadScenarioText(root.Mission(true), "Rendezvous");
    for (long n = std::lround(40.0 / dt); n > 0; --n) world.Step();
    world.SaveScenario(file);
  }
  std::string text = ReadText(file);
  Replace(text, "Script KQ2/rendezvous_out", "");
  return text;
}

struct ShapeCase {
  const char *name;
  const char *target;  // its class
  Setup setup;
  bool loaded;     // the hard dock flown from a save of the flight with the ring out, at 40 s
  size_t members;  // of the docked structure
};

TEST(HardDock, KeepsTheWholeStructuresVelocityAndSpin) {
  const Root root;
  const char *const target = "KQ2/docking_target";
  const ShapeCase cases[] = {{"Rendezvous pair", target, nullptr, false, 2},
                             {"chain of three", "KQ2/two_port_target", AddModule, false, 3},
                             {"capsule at attitude 30/40/50 deg", target, Turn, false, 2},
                             {"mate port 1.5 m off its axis", "KQ2/offset_port_target", ShiftOffsetTarget, false, 2},
                             {"loaded docked with the ring out", target, nullptr, true, 2}};
  for (const ShapeCase &c : cases) {
    for (const sim::DockRule rule : {sim::DockRule::kHost, sim::DockRule::kMomentum}) {
      for (const double dt : {0.02, 0.2}) {
        const char *rule_name = rule == sim::DockRule::kHost ? "host" : "momentum";
        SCOPED_TRACE(std::string(c.name) + ", " + rule_name + " rule, steps of " + std::to_string(dt) + " s");
        const Flight reference{root.Mission(true, c.target), c.setup, 58.0};
        // Loaded, against the flight that goes on with the ring out, unsaved; retracted from 5 s after the load.
        const Flight hard = c.loaded ? Flight{SavedRingOut(root, dt, rule), nullptr, 18.0, 5.0}
                                     : Flight{root.Mission(false, c.target), c.setup, 58.0};
        const Measured h = Fly(root, hard, dt, rule);
        const Measured r = Fly(root, reference, dt, rule);
        ASSERT_EQ(h.end.members, c.members) << "docked";
        ASSERT_EQ(r.end.members, c.members) << "docked";
        double dv = 0, dw = 0;  // [m/s], [rad/s] the larger of midway and the end
        for (const auto &[hd, rd] : {std::pair{h.midway, r.midway}, std::pair{h.end, r.end}}) {
          dv = std::max(dv, length(hd.vel - rd.vel));
          dw = std::max(dw, length(hd.spin - rd.spin));
        }
        const double drawn = r.end.separation - h.end.separation;  // [m]
        std::printf("hard dock, %s, %s rule, %.2f s steps: drawn in %.4f m, velocity changed by %.6f m/s, "
                    "spin by %.2e rad/s\n",
                    c.name, rule_name, dt, drawn, dv, dw);
        EXPECT_NEAR(drawn, 0.433, 0.01 + 0.05 * dt) << "drawn together by the ring";
        EXPECT_LT(dv, 1e-3);
        EXPECT_LT(dw, 1e-4);
      }
    }
  }
}

}  // namespace

namespace {

// The whole mission to 90 s (captured, hard docked, undocked at 70 s) comes out the same under the real
// simulator's rule as with the momentum kept: what the rules still do differently (the new structures' first
// steps, each re-dock's push lasting for the step that takes it back) moves the vessels by a metre at most and
// leaves their velocities alone.
TEST(HardDock, RendezvousEndsTheSameUnderBothRules) {
  const Root root;
  struct End {
    VECTOR3 pos[2], vel[2];
  };
  auto fly = [&](sim::DockRule rule) {
    sim::WorldConfig config = kq2test::Config(root.path());
    config.dock_rule = rule;
    sim::World world(config);
    world.LoadScenarioText(root.Mission(false), "Rendezvous");
    for (long n = std::lround(90.0 / world.Dt()); n > 0; --n) world.Step();
    End e;
    for (int i = 0; i < 2; ++i) {
      const ::Vessel &v = *world.Find(i == 0 ? "KQ2-1" : "Target");
      EXPECT_FALSE(v.Docked());
      e.pos[i] = v.State().rpos;
      e.vel[i] = v.State().rvel;
    }
    return e;
  };
  const End host = fly(sim::DockRule::kHost), kept = fly(sim::DockRule::kMomentum);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "capsule" : "target");
    std::printf("Rendezvous at 90 s, %s, host rule against momentum kept: %.4f m, %.6f m/s\n",
                i == 0 ? "capsule" : "target", dist(host.pos[i], kept.pos[i]), length(host.vel[i] - kept.vel[i]));
    EXPECT_LT(length(host.vel[i] - kept.vel[i]), 1e-3);
  }
}

}  // namespace
