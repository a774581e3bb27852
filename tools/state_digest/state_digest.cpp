// A digest of everything the stand-in simulator does with the shipped flights: each scenario under
// <root>/Scenarios/KQ2 flown for a fixed time with the crew's keys, and a thousand capsules in orbit, free and
// docked in pairs. After every step the state of every live vessel is folded into a running FNV-1a hash; at the
// end the timeline, the simulator log and the saved scenario are hashed too. Two builds of the simulator that
// print the same lines flew the same flights bit for bit.
//
//   state_digest ROOT [--steps]     (--steps: the running hash after every step as well, to find where two
//                                    builds part)
#if __has_include("sim/world/world.h")
#include "sim/vessel/vessel.h"
#include "sim/world/world.h"
#else
#include "sim/vessel.h"
#include "sim/world.h"
#endif

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kDt = 0.02;         // [s]
constexpr double kMaxFlight = 1300;  // [s] the default mission lands at about 1269 s
bool g_trace = false;
std::vector<std::string> g_roots;  // the root folder as the World may spell it in its texts

// A text with the root folder's path taken out: two trees built in different folders write the same.
std::string Unrooted(std::string s) {
  for (const std::string &r : g_roots) {
    for (size_t at; !r.empty() && (at = s.find(r)) != std::string::npos;) s.replace(at, r.size(), "<ROOT>");
  }
  return s;
}

struct Fnv {
  uint64_t h = 0xcbf29ce484222325ull;
  void Bytes(const void *p, size_t n) {
    const auto *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
  }
  void D(double x) { Bytes(&x, sizeof x); }
  void I(int64_t x) { Bytes(&x, sizeof x); }
  void V(const VECTOR3 &v) { Bytes(v.data, sizeof v.data); }
  void M(const MATRIX3 &m) { Bytes(m.data, sizeof m.data); }
  void S(const std::string &s) {
    I(static_cast<int64_t>(s.size()));
    Bytes(s.data(), s.size());
  }
};

std::string Hex(uint64_t h) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, h);
  return buf;
}

void HashVessel(Fnv &f, const ::Vessel &v) {
  f.S(v.Name());
  const sim::FlightState &s = v.State();
  f.V(s.rpos);
  f.V(s.rvel);
  f.M(s.R);
  f.V(s.omega);
  f.I(s.status);
  f.D(s.lng);
  f.D(s.lat);
  f.D(s.heading);
  f.V(s.land_pos);
  f.M(s.land_rot);
  f.I(v.Flight().ground_contact);
  f.D(v.GetMass());
  for (const sim::Tank *t : v.Tanks().All()) {
    f.I(t->deleted);
    f.D(t->mass);
    f.D(t->max_mass);
  }
  for (const sim::Thruster *t : v.Thrusters().All()) {
    f.I(t->deleted);
    f.D(t->level);
    f.D(t->level_permanent);
  }
  const sim::AnimationSet &anims = v.Animations();
  f.I(static_cast<int64_t>(anims.AnimationCount()));
  for (size_t i = 0; i < anims.AnimationCount(); ++i) f.D(anims.State(static_cast<UINT>(i)));
  f.I(static_cast<int64_t>(v.Meshes().size()));
  for (const sim::VesselMesh &m : v.Meshes()) {
    f.I(m.deleted);
    f.I(m.visibility);
    f.S(m.name);
  }
  for (const sim::DockPort *d : v.Docks().All()) {
    f.I(d->deleted);
    f.V(d->pos);
    f.V(d->dir);
    f.V(d->rot);
    f.S(d->mate ? d->mate->Name() : std::string());
    f.I(d->mate ? d->mate->Docks().IndexOf(d->mate_port) : -2);
  }
  for (const sim::AttachmentPoint *a : v.Attachments().All()) {
    f.I(a->deleted);
    f.I(a->toparent);
    f.V(a->pos);
    f.V(a->dir);
    f.V(a->rot);
    f.S(a->id);
    f.S(a->other ? a->other->Name() : std::string());
    f.I(a->other ? a->other->Attachments().IndexOf(a->other_point) : -2);
    f.M(a->rrel);
    f.V(a->rpos);
  }
}

// The state of the whole world after a step.
void HashWorld(Fnv &f, const sim::World &w, std::vector<OBJHANDLE> &scratch) {
  w.Vessels(scratch);
  f.D(w.SimTime());
  f.I(static_cast<int64_t>(scratch.size()));
  const ::Vessel *focus = w.Find(w.Focus());
  f.S(focus ? focus->Name() : std::string());
  for (OBJHANDLE h : scratch) {
    if (const ::Vessel *v = w.Find(h)) HashVessel(f, *v);
  }
}

// A key at a time of the flight; `mission` ones are pressed and released as the runner presses them.
struct TimedKey {
  double t;
  DWORD code;
  bool ctrl = false, shift = false, mission = false;
};
struct TimedInput {
  double t;
  std::string text;
};

struct Plan {
  double seconds = 300;  // [s]
  std::vector<TimedKey> keys;
  std::vector<TimedInput> inputs;
  bool docking = false;  // nose cone at 1 s, ring out the step after, ring in the step after the capture
};

DWORD KeyCode(const std::string &name) {
  static const DWORD letters[26] = {
      OAPI_KEY_A, OAPI_KEY_B, OAPI_KEY_C, OAPI_KEY_D, OAPI_KEY_E, OAPI_KEY_F, OAPI_KEY_G, OAPI_KEY_H, OAPI_KEY_I,
      OAPI_KEY_J, OAPI_KEY_K, OAPI_KEY_L, OAPI_KEY_M, OAPI_KEY_N, OAPI_KEY_O, OAPI_KEY_P, OAPI_KEY_Q, OAPI_KEY_R,
      OAPI_KEY_S, OAPI_KEY_T, OAPI_KEY_U, OAPI_KEY_V, OAPI_KEY_W, OAPI_KEY_X, OAPI_KEY_Y, OAPI_KEY_Z};
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
    return letters[std::toupper(static_cast<unsigned char>(name[0])) - 'A'];
  }
  throw std::runtime_error("key \"" + name + "\" is not a letter");
}

// The mission block of a scenario (MaxSimTime, Key, Input), or the crew's keys of the shipped flights.
Plan PlanFor(const fs::path &scn) {
  Plan p;
  std::ifstream in(scn);
  std::string line;
  bool block = false, mission = false;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string key, rest;
    ls >> key;
    std::getline(ls >> std::ws, rest);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.pop_back();
    if (key == "BEGIN_KQ2MISSION") block = mission = true;
    if (!block) continue;
    if (key == "END") block = false;
    const size_t colon = rest.find(':');
    if (key == "MaxSimTime") {
      p.seconds = std::stod(rest);
    } else if (key == "Key" && colon != std::string::npos) {
      TimedKey k{std::stod(rest.substr(0, colon)), 0};
      std::string name = rest.substr(colon + 1);
      for (size_t plus; (plus = name.find('+')) != std::string::npos; name.erase(0, plus + 1)) {
        (name.compare(0, plus, "Ctrl") == 0 ? k.ctrl : k.shift) = true;
      }
      k.code = KeyCode(name);
      k.mission = true;
      p.keys.push_back(k);
    } else if (key == "Input" && colon != std::string::npos) {
      p.inputs.push_back({std::stod(rest.substr(0, colon)), rest.substr(colon + 1)});
    }
  }
  if (mission) {
    p.seconds = std::min(p.seconds, kMaxFlight);
    return p;
  }
  const std::string stem = scn.stem().string();
  if (stem == "Descent") {
    p.seconds = kMaxFlight;
    p.keys = {{1.0, OAPI_KEY_M}, {2.0, OAPI_KEY_L}};  // trunk released, chutes armed
  } else if (stem == "PadAbort") {
    p.seconds = 900;
    p.keys = {{2.0, OAPI_KEY_A}};  // the abort
  } else if (stem == "Docking") {
    p.seconds = 120;
    p.docking = true;
  } else if (stem == "Orbit") {
    p.seconds = 600;
  }
  return p;
}

void Press(sim::World &w, const TimedKey &k) {
  if (!k.mission) {
    w.SendKey(k.code);
    return;
  }
  char kstate[256] = {};
  kstate[k.code] = static_cast<char>(0x80);
  if (k.ctrl) kstate[OAPI_KEY_LCONTROL] = static_cast<char>(0x80);
  if (k.shift) kstate[OAPI_KEY_LSHIFT] = static_cast<char>(0x80);
  const int used = w.SendKey(k.code, true, nullptr, kstate);
  kstate[k.code] = 0;
  w.SendKey(k.code, false, nullptr, kstate);
  if (!used && k.ctrl && !k.shift && k.code == OAPI_KEY_D) {  // the simulator's own undock
    if (::Vessel *v = w.Find(w.Focus())) {
      for (UINT i = 0; i < v->DockCount(); ++i) v->Undock(i, nullptr);
    }
  }
}

std::unique_ptr<sim::World> NewWorld(const fs::path &root) {
  sim::WorldConfig config;
  config.root = root;
  config.log_file = "/dev/null";
  config.dt = kDt;
  return std::make_unique<sim::World>(config);
}

// Flies `steps` steps (with the plan's inputs) and prints the digest line of `label`.
void Fly(const std::string &label, sim::World &w, long steps, const Plan &plan) {
  Fnv state;
  std::vector<OBJHANDLE> scratch;
  HashWorld(state, w, scratch);  // the world as loaded
  size_t next_key = 0, next_input = 0;
  int docking_stage = plan.docking ? 0 : -1;  // 0 cone closed, 1 cone opening, 2 ring out, 3 ring in
  ::Vessel *capsule = plan.docking ? w.Find("KQ2-1") : nullptr;
  if (plan.docking && !capsule) throw std::runtime_error("no KQ2-1 in the docking scenario");
  long i = 0;
  for (; i < steps; ++i) {
    const double now = w.SimTime() + 1e-9;
    for (; next_key < plan.keys.size() && plan.keys[next_key].t <= now; ++next_key) Press(w, plan.keys[next_key]);
    for (; next_input < plan.inputs.size() && plan.inputs[next_input].t <= now; ++next_input) {
      if (w.OpenInputBox()) w.AnswerInputBox(plan.inputs[next_input].text);
    }
    if (docking_stage == 0 && w.SimTime() >= 1.0) {
      if (w.SendKey(OAPI_KEY_B) != 1) throw std::runtime_error("the nose cone does not open");
      docking_stage = 1;
    } else if (docking_stage == 1) {
      if (w.SendKey(OAPI_KEY_V) != 1) throw std::runtime_error("the ring does not extend");
      docking_stage = 2;
    } else if (docking_stage == 2 && capsule->Docked()) {
      if (w.SendKey(OAPI_KEY_V) != 1) throw std::runtime_error("the ring does not retract");
      docking_stage = 3;
    }
    w.Step();
    HashWorld(state, w, scratch);
    if (g_trace) std::printf("  %s step %ld %s\n", label.c_str(), i + 1, Hex(state.h).c_str());
  }
  Fnv events, log, save;
  for (const sim::Event &e : w.Events()) {
    events.D(e.t);
    events.S(e.kind);
    events.S(Unrooted(e.text));
  }
  for (const std::string &l : w.LogLines()) log.S(Unrooted(l));
  const fs::path file = fs::temp_directory_path() / ("state_digest_" + std::to_string(getpid()) + ".scn");
  w.SaveScenario(file);
  {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    save.S(Unrooted(text));
  }
  fs::remove(file);
  std::printf("%-24s steps %6ld  t %8.2f  vessels %4zu  state %s  events %s (%zu)  log %s (%zu)  save %s\n",
              label.c_str(), i, w.SimTime(), w.Vessels().size(), Hex(state.h).c_str(), Hex(events.h).c_str(),
              w.Events().size(), Hex(log.h).c_str(), w.LogLines().size(), Hex(save.h).c_str());
  std::fflush(stdout);
}

// A capsule `i` of `n` in a circular 400 km orbit, spread along it so that none is near another.
VESSELSTATUS Spread(const sim::World &w, int i, int n) {
  VESSELSTATUS vs = {};
  const double r = w.EarthBody().radius + 400e3, a = 2 * PI * i / n;  // [m], [rad]
  const double v = std::sqrt(sim::phys::kEarthGM / r);                // [m/s]
  vs.rpos = _V(r * std::cos(a), 0, r * std::sin(a));
  vs.rvel = _V(-v * std::sin(a), 0, v * std::cos(a));
  return vs;
}

// `n` capsules, free or docked nose to nose in pairs.
std::unique_ptr<sim::World> Fleet(const fs::path &root, int n, bool docked) {
  auto w = NewWorld(root);
  const int places = docked ? n / 2 : n;
  for (int i = 0; i < places; ++i) {
    const VESSELSTATUS vs = Spread(*w, i, places);
    OBJHANDLE a = w->CreateVessel("KQ2-" + std::to_string(i), "KQ2/kq2_capsule", vs);
    if (!docked) continue;
    OBJHANDLE b = w->CreateVessel("KQ2-" + std::to_string(i) + "b", "KQ2/kq2_capsule", vs);
    if (w->Find(b)->Dock(a, 0, 0, 2) != 0) throw std::runtime_error("the capsules do not dock");
  }
  return w;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || (argc == 3 && std::strcmp(argv[2], "--steps") != 0) || argc > 3) {
    std::fprintf(stderr, "usage: %s ROOT [--steps] > digest.txt\n", argv[0]);
    return 1;
  }
  g_trace = argc == 3;
  fs::path root = fs::absolute(argv[1]).lexically_normal();
  if (!root.has_filename()) root = root.parent_path();
  g_roots = {root.string(), fs::weakly_canonical(root).string()};
  std::sort(g_roots.begin(), g_roots.end(),
            [](const std::string &a, const std::string &b) { return a.size() > b.size(); });
  const auto started = std::chrono::steady_clock::now();
  const fs::path dir = root / "Scenarios/KQ2";
  std::vector<fs::path> scenarios;
  for (const auto &e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file() && e.path().extension() == ".scn") scenarios.push_back(e.path());
  }
  std::sort(scenarios.begin(), scenarios.end());
  if (scenarios.empty()) {
    std::fprintf(stderr, "no scenarios under %s\n", dir.c_str());
    return 1;
  }
  int failures = 0;
  auto guarded = [&](const std::string &label, auto &&fly) {
    try {
      fly();
    } catch (const std::exception &e) {
      std::printf("%-24s FAILED: %s\n", label.c_str(), e.what());
      ++failures;
    }
  };
  for (const fs::path &scn : scenarios) {
    const std::string label = fs::relative(scn, dir).generic_string();
    guarded(label, [&] {
      const Plan plan = PlanFor(scn);
      auto w = NewWorld(root);
      w->LoadScenario(scn);
      Fly(label, *w, std::lround(plan.seconds / kDt), plan);
    });
  }
  for (bool docked : {false, true}) {
    const std::string label = docked ? "fleet/1000-docked" : "fleet/1000-free";
    guarded(label, [&] {
      auto w = Fleet(root, 1000, docked);
      Fly(label, *w, 200, Plan{});
    });
  }
  std::fprintf(stderr, "state_digest: %.1f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return failures ? 2 : 0;
}
