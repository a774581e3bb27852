#include "dispersion.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <new>
#include <sstream>
#include <thread>

#include "footprint_plot.h"
#include "mission.h"
#include "numbers.h"
#include "outputs.h"
#include "runner.h"
#include "sim/files/error.h"
#include "sim/files/safe_file.h"
#include "sim/vessel/vessel.h"
#include "sim/visual/mesh.h"
#include "sim/world/world.h"
#include "text.h"

namespace runner {

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;
// Where the shipped spreads are, in the root folder.
const char *const kSpreadsFile = "Config/KQ2Sim/Dispersion.cfg";
// A dispersed flight of a scenario that says neither flies until it has landed, for at most this long [s].
constexpr double kDispersedMaxSimTime = 3000;
// A results row as a worker hands it over: ample for the figures, the names of a mission's promises or one
// error line.
constexpr size_t kRowBytes = 512;
constexpr double kMaxBallast = 6000;  // [kg] what the capsule's ballast box takes
constexpr size_t kMaxSpreadsBytes = size_t{1} << 20;
// The rows of one run's flights are shared memory and one text: a bound that keeps both within some 200 MB.
constexpr long kMaxFlightsPerRun = 250000;

std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::string Trim(const std::string &s) {
  const size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// What a flight draws before it flies, always all of it and in this order, so that flight k's draws do not
// depend on which spreads are 0 or on its scenario.
struct Draws {
  double pos[3], vel[3];   // along, across, up [m], [m/s]
  double att[3], rate[3];  // about the vessel's x, y, z [rad], [rad/s]
  double propellant;       // factor
  double ballast;          // [kg]
  double density;          // factor
};

Draws Draw(const Spreads &s, FlightRandom &rng) {
  Draws d{};
  const double pos[3] = {s.position_along, s.position_across, s.position_radial};
  const double vel[3] = {s.velocity_along, s.velocity_across, s.velocity_radial};
  for (int i = 0; i < 3; ++i) d.pos[i] = pos[i] * rng.Normal();
  for (int i = 0; i < 3; ++i) d.vel[i] = vel[i] * rng.Normal();
  for (int i = 0; i < 3; ++i) d.att[i] = s.attitude * RAD * rng.Normal();
  for (int i = 0; i < 3; ++i) d.rate[i] = s.rate * RAD * rng.Normal();
  d.propellant = 1 + s.propellant * rng.Normal();
  d.ballast = s.ballast_min + (s.ballast_max - s.ballast_min) * rng.Uniform();
  d.density = std::exp(s.density * rng.Normal());
  return d;
}

MATRIX3 Turn(int axis, double a) {
  const double c = std::cos(a), s = std::sin(a);
  switch (axis) {
    case 0:
      return _M(1, 0, 0, 0, c, -s, 0, s, c);
    case 1:
      return _M(c, 0, s, 0, 1, 0, -s, 0, c);
    default:
      return _M(c, -s, 0, s, c, 0, 0, 0, 1);
  }
}

// The rotation by `a` about the unit axis `k` (Rodrigues).
MATRIX3 TurnAbout(const VECTOR3 &k, double a) {
  const double c = std::cos(a), s = std::sin(a), t = 1 - c;
  return _M(c + k.x * k.x * t, k.x * k.y * t - k.z * s, k.x * k.z * t + k.y * s,  //
            k.y * k.x * t + k.z * s, c + k.y * k.y * t, k.y * k.z * t - k.x * s,  //
            k.z * k.x * t - k.y * s, k.z * k.y * t + k.x * s, c + k.z * k.z * t);
}

// The start of the focus vessel moved by the draws, when it flies free: one resting on the ground or carried by
// another has no start of its own to disperse.
void Disperse(sim::World &world, const Draws &d, const Spreads &s) {
  ::Vessel *v = world.Find(world.Focus());
  if (!v) return;
  if (!v->Landed() && !v->ParentAttachment()) {
    sim::FlightState &st = v->MutableState();
    const VECTOR3 up = unit(st.rpos);
    VECTOR3 along = st.rvel - up * dotp(st.rvel, up);
    along = length(along) > 0 ? unit(along) : unit(crossp(up, _V(0, 1, 0)));
    const VECTOR3 across = crossp(up, along);
    // Moved over the ground, it keeps its path's angle to the horizon and its attitude to it: velocity and
    // attitude turn with the position about the Earth's centre.
    const VECTOR3 over = along * d.pos[0] + across * d.pos[1];
    if (length(over) > 0) {
      const MATRIX3 turn = TurnAbout(unit(crossp(up, over)), length(over) / length(st.rpos));
      st.rpos = mul(turn, st.rpos);
      st.rvel = mul(turn, st.rvel);
      st.R = mul(turn, st.R);
    }
    if (d.pos[2] != 0) st.rpos += unit(st.rpos) * d.pos[2];
    const VECTOR3 axes[3] = {along, across, up};
    for (int i = 0; i < 3; ++i) {
      if (d.vel[i] != 0) st.rvel += axes[i] * d.vel[i];
    }
    for (int i = 0; i < 3; ++i) {
      if (d.att[i] != 0) st.R = mul(st.R, Turn(i, d.att[i]));
    }
    if (s.rate != 0) st.omega += _V(d.rate[0], d.rate[1], d.rate[2]);
  }
  if (s.propellant != 0) {
    for (sim::Tank *tank : v->Tanks().Live()) {
      v->SetPropellantMass(*tank, std::clamp(tank->mass * d.propellant, 0.0, tank->max_mass));
    }
  }
}

// FNV-1a of a text, as 16 hexadecimal digits: a name for it, not a seal.
std::string Digest(const std::string &text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  return Format("%016llx", static_cast<unsigned long long>(h));
}

std::string ScenarioDigest(const std::filesystem::path &scenario) {
  return Digest(ReadInput(scenario, "--mission", std::size_t{64} << 20));
}

// What every row of a set carries beside its seed (FlightResult).
struct SetIdentity {
  long flights = 0;
  std::string mission, scenario_digest, flight_digest;
};

// One line of text fit for a CSV field: no separators, quotes or line ends.
std::string Field(std::string s) {
  for (char &c : s) {
    if (c == ',' || c == '"' || c == '\n' || c == '\r') c = ' ';
  }
  return s;
}

// What one flight of the set came to, as a row of the results file.
std::string FlyOne(const Options &base, const Spreads &spreads, const SetIdentity &set, std::uint64_t seed, long k,
                   const FlightSetup &common) {
  FlightResult r;
  r.seed = seed;
  r.flight = k;
  r.set_flights = set.flights;
  r.mission = set.mission;
  r.scenario_digest = set.scenario_digest;
  r.flight_digest = set.flight_digest;
  try {
    FlightRandom rng(seed, static_cast<std::uint64_t>(k));
    const Draws d = Draw(spreads, rng);
    Options o = base;
    o.plot.clear();
    o.progress = false;
    FlightSetup setup = common;
    setup.density_scale = spreads.density != 0 ? d.density : 1.0;
    setup.adjust_inputs = [&](std::vector<TimedKey> &keys, std::vector<TimedInput> &inputs) {
      ShiftTimedInputs(keys, inputs, spreads.key_time, rng);
      if (spreads.ballast_max > 0) {
        keys.insert(keys.begin(), TimedKey{0, "W", OAPI_KEY_W});
        inputs.insert(inputs.begin(), TimedInput{0, Format("%.1f", d.ballast)});
      }
    };
    setup.adjust_world = [&](sim::World &world) { Disperse(world, d, spreads); };
    FlightOutcome outcome;
    std::ostream nowhere(nullptr);
    Fly(o, nowhere, setup, &outcome);
    const auto figure = [&](const char *name) -> std::optional<double> {
      auto it = outcome.figures.find(name);
      if (it == outcome.figures.end()) return std::nullopt;
      return it->second;
    };
    r.entry_latitude = outcome.entry_latitude;
    r.entry_longitude = outcome.entry_longitude;
    r.latitude = figure("touchdown_latitude");
    r.longitude = figure("touchdown_longitude");
    r.touchdown_speed = figure("touchdown_speed");
    r.peak_load = figure("peak_deceleration");
    r.drogue_altitude = figure("drogue_altitude");
    r.mains_altitude = figure("mains_altitude");
    // The time flown is the time to rest only for a flight flown to rest.
    if (!outcome.stopped_when_known) r.flight_time = figure("flight_time");
    std::vector<std::string> unmet = outcome.unmet;
    if (!outcome.until_met) unmet.push_back("until");
    if (outcome.script_failed) unmet.push_back("script");
    for (const std::string &u : unmet) r.unmet += (r.unmet.empty() ? "" : ";") + u;
    r.promises_met = unmet.empty();
  } catch (const std::exception &e) {
    r.promises_met = false;
    r.unmet = "error: " + Field(e.what());
  }
  // The figures and the set's identity take some 250 characters; what is left of a row is the promises' names
  // or the error's words.
  if (r.unmet.size() > kRowBytes - 300) r.unmet.resize(kRowBytes - 300);
  return ResultsRow(r);
}

// The memory the workers share with the runner: the next flight to take, and a row per flight.
struct Board {
  std::atomic<long> next;
  std::atomic<long> done;
  std::atomic<int> stop;  // set by the runner when the set is stopped: no worker takes another flight
};

// The worker processes of the set being flown, where a signal handler can reach them; 0 for one reaped.
constexpr int kMaxWorkers = 4096;
volatile pid_t worker_pids[kMaxWorkers];
volatile std::sig_atomic_t worker_count = 0;

void Forget(pid_t pid) {
  for (int i = 0; i < worker_count; ++i) {
    if (worker_pids[i] == pid) worker_pids[i] = 0;
  }
}

// A worker's stop signals end its flight at the end of the frame, as the runner's do; the runner, which
// forwards them, is the one that ends the process at once on a second one.
void OnWorkerStop(int sig) { stop_signal = sig; }

void BecomeWorker(pid_t runner) {
  worker_count = 0;
  // No worker outlives its runner, however the runner ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != runner) _exit(1);
  struct sigaction sa = {};
  sa.sa_handler = OnWorkerStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

struct Slot {
  std::atomic<int> filled;
  char row[kRowBytes];
};

int Cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
}

std::string Duration(double s) { return s < 100 ? Format("%.1f s", s) : Format("%.0f s", s); }

// The rows of flights [first, end) of the set, flown by `jobs` worker processes that each take the next flight
// not taken; a row is empty for a flight whose process died under it.
std::vector<std::string> FlyAll(const Options &options, const Spreads &spreads, const SetIdentity &set, long first,
                                long end, int jobs, bool to_rest, std::ostream &out, bool progress) {
  const long n = end - first;
  const size_t bytes = sizeof(Board) + sizeof(Slot) * static_cast<size_t>(n);
  void *memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw UsageError("--dispersion: no memory to share with the worker processes");
  auto *board = new (memory) Board{};
  auto *slots = reinterpret_cast<Slot *>(static_cast<char *>(memory) + sizeof(Board));
  for (long i = 0; i < n; ++i) new (&slots[i]) Slot{};
  board->next = 0;
  board->done = 0;
  out.flush();

  std::vector<pid_t> workers;
  const pid_t runner = getpid();
  for (int j = 0; j < jobs && j < kMaxWorkers; ++j) {
    const pid_t pid = fork();
    if (pid < 0) break;  // fewer workers then; none at all is an error below
    if (pid == 0) {
      BecomeWorker(runner);
      FlightSetup common;
      common.log_file = "/dev/null";
      common.keep_samples = false;
      // A worker's flights load the same meshes: each file is parsed once, by its first flight.
      common.mesh_files = sim::NewMeshFiles();
      // What a row reports is known once the capsule is down; the time to rest only if the command line asks
      // for the landed stop itself.
      common.stop_when_known = !to_rest;
      common.wanted = {"touchdown_latitude", "touchdown_longitude", "touchdown_speed",
                       "peak_deceleration",  "drogue_altitude",     "mains_altitude"};
      // A flight cut short by a stop is no flight of the set: its row is not given.
      for (long i; !stop_signal && !board->stop.load() && (i = board->next.fetch_add(1)) < n;) {
        const std::string row = FlyOne(options, spreads, set, options.dispersion.seed, first + i, common);
        if (stop_signal) break;
        std::memcpy(slots[i].row, row.c_str(), row.size() + 1);
        slots[i].filled.store(1, std::memory_order_release);
        board->done.fetch_add(1);
      }
      _exit(0);
    }
    workers.push_back(pid);
    worker_pids[j] = pid;
    worker_count = j + 1;
  }
  if (workers.empty()) {
    munmap(memory, bytes);
    throw UsageError("--dispersion: cannot start a worker process");
  }

  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string> lost;
  size_t running = workers.size();
  bool forwarded = false;
  while (running > 0) {
    // A stop that reached the runner alone reaches every worker too, as a SIGTERM whatever stopped the runner (a
    // worker ignores SIGPIPE); they end at the end of their frames.
    if (stop_signal && !forwarded) {
      forwarded = true;
      board->stop = 1;
      for (int i = 0; i < worker_count; ++i) {
        if (worker_pids[i] > 0) kill(worker_pids[i], SIGTERM);
      }
    }
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid > 0) {
      Forget(pid);
      --running;
      if (!forwarded && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
        lost.push_back(WIFSIGNALED(status) ? Format("signal %d", WTERMSIG(status)) : "an error");
      continue;
    }
    if (pid < 0 && errno != EINTR) break;
    if (progress) {
      const long done = board->done.load();
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      out << "\r\033[K" << Format("  flown %ld of %ld in %s", done, n, Duration(wall).c_str())
          << (done > 0 && done < n ? "  (" + Duration(wall / done * (n - done)) + " to go)" : "") << std::flush;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(progress && !forwarded ? 200 : 20));
  }
  worker_count = 0;
  if (progress) out << "\r\033[K";
  std::vector<std::string> rows(n);
  for (long i = 0; i < n; ++i) {
    if (slots[i].filled.load(std::memory_order_acquire)) rows[i] = slots[i].row;
  }
  munmap(memory, bytes);
  for (const std::string &why : lost) out << "A worker process ended on " << why << ".\n";
  return rows;
}

// Writes `text` to `file` whole or not at all, as every other output of the runner is written. Throws
// UsageError naming `option`.
void WriteWhole(const std::filesystem::path &file, const std::string &text, const char *option) {
  try {
    sim::WriteFileSafely(file, text);
  } catch (const sim::Error &) {
    throw UsageError(std::string(option) + ": cannot write " + file.string());
  }
}

// The outputs of a set checked as one flight's are, before anything is flown or merged: a results file that
// could not be written would lose every flight at the end.
void CheckSetOutputs(const Options &options, const std::filesystem::path &scenario,
                     const std::filesystem::path &spreads) {
  std::vector<Output> outputs;
  if (!options.dispersion.results.empty()) outputs.push_back({"--results", options.dispersion.results});
  if (!options.plot.empty()) outputs.push_back({"--plot", options.plot});
  std::vector<Input> inputs = {{scenario, "the scenario being read"}, {spreads, "the spreads file"}};
  for (const auto &m : options.dispersion.merge) inputs.push_back({m, "a --merge input"});
  CheckFiles(outputs, inputs, options.root);
}

// The ground track of the flight as the scenario has it, for the picture.
std::vector<std::pair<double, double>> NominalTrack(const Options &options) {
  Options o = options;
  o.plot.clear();
  o.progress = false;
  FlightSetup setup;
  setup.log_file = "/dev/null";
  FlightOutcome outcome;
  std::ostream nowhere(nullptr);
  Fly(o, nowhere, setup, &outcome);
  std::vector<std::pair<double, double>> track;
  for (const Sample &s : outcome.samples) track.emplace_back(s.latitude, s.longitude);
  return track;
}

// The identity of the set of `flight` (the options a dispersed flight flies by) drawn from `spreads`.
SetIdentity IdentityOf(const Options &flight, const Mission &mission, const std::filesystem::path &scenario,
                       const Spreads &spreads) {
  SetIdentity id;
  id.flights = flight.dispersion.count;
  id.mission = Field(mission.title.empty() ? scenario.filename().string() : mission.title);
  id.scenario_digest = ScenarioDigest(scenario);
  std::string how = Format("%.17g", flight.fixedstep.value_or(mission.fixedstep.value_or(kDefaultFixedStep))) +
                    Format(" %.17g", *flight.maxsimtime) + Format(" %d", static_cast<int>(*flight.until)) +
                    Format(" %d", static_cast<int>(flight.dock_rule)) + (flight.trust_script ? " trusted" : "") +
                    " focus " + flight.focus;
  for (const double v :
       {spreads.position_along, spreads.position_across, spreads.position_radial, spreads.velocity_along,
        spreads.velocity_across, spreads.velocity_radial, spreads.attitude, spreads.rate, spreads.propellant,
        spreads.ballast_min, spreads.ballast_max, spreads.density, spreads.key_time})
    how += Format(" %.17g", v);
  for (const TimedKey &k : flight.keys) how += Format(" key %.17g ", k.t) + k.name;
  for (const TimedInput &i : flight.inputs) how += Format(" input %.17g ", i.t) + i.text;
  for (const TimedCommand &c : flight.commands)
    how += Format(" command %.17g", c.t) + Format(" %d", static_cast<int>(c.kind)) + Format(" %.17g", c.level);
  id.flight_digest = Digest(how);
  return id;
}

// The stop and length a dispersed flight has when neither its mission nor the command line give them.
Options Dispersed(const Options &options, const Mission &mission) {
  Options o = options;
  if (!o.until) o.until = mission.until.value_or(Until::kLanded);
  if (!o.maxsimtime) o.maxsimtime = mission.maxsimtime.value_or(kDispersedMaxSimTime);
  return o;
}

void DrawSet(const Options &options, const Mission &mission, const std::filesystem::path &scenario,
             const SetSummary &summary, const std::vector<FlightResult> &results, std::ostream &out) {
  if (options.plot.empty()) return;
  const auto track = NominalTrack(options);
  std::vector<FootprintLimit> speed, load;
  for (const Expectation &e : mission.expectations) {
    if (e.figure == "touchdown_speed") speed.push_back({e.op, e.value});
    if (e.figure == "peak_deceleration") load.push_back({e.op, e.value});
  }
  try {
    DrawFootprint(options.plot, mission.title.empty() ? scenario.filename().string() : mission.title, summary, results,
                  track, speed, load);
  } catch (const sim::Error &e) {
    throw UsageError(std::string("--plot: ") + e.what());
  }
  out << "Footprint written to " << options.plot.string() << "\n";
}

}  // namespace

void EndWorkers() noexcept {
  for (int i = 0; i < worker_count; ++i) {
    if (worker_pids[i] > 0) kill(worker_pids[i], SIGKILL);
  }
}

FlightRandom::FlightRandom(std::uint64_t seed, std::uint64_t flight)
    : state_(Mix(Mix(seed + kGolden) ^ (flight * kGolden + 1))) {}

std::uint64_t FlightRandom::Next() {
  state_ += kGolden;
  return Mix(state_);
}

double FlightRandom::Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

double FlightRandom::Normal() {
  const double u1 = 1.0 - Uniform();  // (0, 1]: the logarithm stays finite
  const double u2 = Uniform();
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

void ShiftTimedInputs(std::vector<TimedKey> &keys, std::vector<TimedInput> &inputs, double spread, FlightRandom &rng) {
  if (spread == 0) return;
  std::vector<double> times;
  for (const auto &k : keys) times.push_back(k.t);
  for (const auto &i : inputs) times.push_back(i.t);
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  std::vector<double> moved(times.size());
  for (size_t i = 0; i < times.size(); ++i) moved[i] = std::max(0.0, times[i] + spread * rng.Normal());
  const auto to = [&](double t) { return moved[std::lower_bound(times.begin(), times.end(), t) - times.begin()]; };
  for (auto &k : keys) k.t = to(k.t);
  for (auto &i : inputs) i.t = to(i.t);
  std::stable_sort(keys.begin(), keys.end(), [](auto &a, auto &b) { return a.t < b.t; });
  std::stable_sort(inputs.begin(), inputs.end(), [](auto &a, auto &b) { return a.t < b.t; });
}

Spreads ReadSpreads(const std::filesystem::path &file) {
  return SpreadsOfText(ReadInput(file, "--spreads", kMaxSpreadsBytes), file.string());
}

Spreads SpreadsOfText(const std::string &text, const std::string &label) {
  // A spread the file leaves out is not drawn for.
  Spreads s;
  const struct {
    const char *name;
    double *field;
    double max;  // beyond which no flight would fly
  } names[] = {
      {"position_along_m", &s.position_along, 1e6},
      {"position_across_m", &s.position_across, 1e6},
      {"position_radial_m", &s.position_radial, 1e6},
      {"velocity_along_mps", &s.velocity_along, 1e4},
      {"velocity_across_mps", &s.velocity_across, 1e4},
      {"velocity_radial_mps", &s.velocity_radial, 1e4},
      {"attitude_deg", &s.attitude, 180},
      {"rate_degps", &s.rate, 360},
      {"propellant_fraction", &s.propellant, 1},
      {"ballast_min_kg", &s.ballast_min, kMaxBallast},
      {"ballast_max_kg", &s.ballast_max, 1e300},
      {"density_scale", &s.density, 1},
      {"key_time_s", &s.key_time, 1e4},
  };
  for (const auto &n : names) *n.field = 0;
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    line = Trim(line.substr(0, line.find(';')));
    if (line.empty()) continue;
    const std::string where = label + ":" + std::to_string(n) + ": ";
    const size_t gap = line.find_first_of(" \t");
    const std::string name = line.substr(0, gap), value = gap == std::string::npos ? "" : Trim(line.substr(gap));
    const auto known = std::find_if(std::begin(names), std::end(names), [&](const auto &k) { return name == k.name; });
    if (known == std::end(names)) throw UsageError(where + "no spread is called \"" + Field(name) + "\"");
    const auto v = ParseDecimal(value);
    if (!v || *v < 0) throw UsageError(where + name + " wants a number, 0 or more, not \"" + Field(value) + "\"");
    if (*v > known->max) throw UsageError(where + name + " " + Format("%g is above %g", *v, known->max));
    *known->field = *v;
  }
  // A figure the box refuses would leave it open for the flight's next answer.
  if (s.ballast_max > kMaxBallast)
    throw UsageError(label + ": ballast_max_kg " + Format("%g", s.ballast_max) + " is above " +
                     Format("%g kg, the most the capsule's ballast box takes", kMaxBallast));
  if (s.ballast_min > s.ballast_max)
    throw UsageError(label + ": ballast_min_kg " + Format("%g", s.ballast_min) + " is above ballast_max_kg " +
                     Format("%g", s.ballast_max));
  return s;
}

int FlyDispersion(const Options &options, std::ostream &out) {
  const DispersionOptions &d = options.dispersion;
  const auto scenario = ResolveScenario(options);
  const Mission mission = ReadMission(scenario);
  std::vector<FlightResult> results;
  for (const auto &[given, name] : {std::pair{!options.save.empty(), "--save"},
                                    {!options.telemetry.empty(), "--telemetry"},
                                    {!options.cockpit.hud_text.empty(), "--hud-text"},
                                    {!options.cockpit.hud_png.empty(), "--hud-png"},
                                    {!options.cockpit.view.png.empty(), "--view-png"}}) {
    if (given) throw UsageError(std::string(name) + " is for one flight: not with --dispersion or --merge");
  }
  if (!d.merge.empty()) {
    CheckSetOutputs(options, scenario, {});
    results = ReadResults(d.merge);
    // The picture's ground track is the nominal flight of --mission: it must be the scenario the flights flew.
    if (results.front().scenario_digest != ScenarioDigest(scenario))
      throw UsageError("--merge: the flights are of " + results.front().mission + ", not of " + scenario.string() +
                       ": give their scenario as --mission");
    out << "Merged " << results.size() << " flights of " << d.merge.size() << " result file"
        << (d.merge.size() == 1 ? "" : "s") << "\n";
  } else {
    std::filesystem::path spreads_file = d.spreads;
    if (spreads_file.empty() && std::filesystem::is_regular_file(options.root / kSpreadsFile))
      spreads_file = options.root / kSpreadsFile;
    const Spreads spreads = spreads_file.empty() ? Spreads{} : ReadSpreads(spreads_file);
    const Options flight = Dispersed(options, mission);
    StepCount(*flight.maxsimtime, flight.fixedstep.value_or(mission.fixedstep.value_or(kDefaultFixedStep)));
    const long first = d.slice ? d.slice->first : 0, end = d.slice ? d.slice->second : d.count;
    if (end - first > kMaxFlightsPerRun)
      throw UsageError(
          Format("--dispersion: at most %ld flights in one run; fly more in slices (--samples A:B) and "
                 "--merge their results",
                 kMaxFlightsPerRun));
    CheckSetOutputs(options, scenario, spreads_file);
    const int jobs = static_cast<int>(std::min<long>(d.jobs > 0 ? d.jobs : Cores(), end - first));
    if (!mission.title.empty()) out << mission.title << "\n";
    out << "Dispersing " << scenario.string() << ": flights " << first << " to " << end - 1 << " of " << d.count
        << ", seed " << d.seed << ", on " << jobs << " process" << (jobs == 1 ? "" : "es") << "; spreads "
        << (spreads_file.empty() ? std::string("built in") : "of " + spreads_file.string()) << "\n";
    const auto started = std::chrono::steady_clock::now();
    const std::vector<std::string> rows = FlyAll(flight, spreads, IdentityOf(flight, mission, scenario, spreads), first,
                                                 end, jobs, options.until.has_value(), out, options.progress);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The summary reads the rows as a merge reads them from their files: the same figures either way.
    std::string text = ResultsHeader();
    long lost = 0;
    for (const std::string &row : rows) {
      if (row.empty()) ++lost;
      text += row;
    }
    out << Format("%ld flights in %.2f s on %d processes: %.1f flights/s, %.2f per process and second\n",
                  end - first - lost, wall, jobs, (end - first - lost) / wall, (end - first - lost) / wall / jobs);
    if (!d.results.empty()) {
      WriteWhole(d.results, text, "--results");
      out << "Results written to " << d.results.string() << "\n";
    }
    results = ResultsOfText(text, "the flights' rows");
    const SetSummary summary = Summarize(results);
    // A stopped set's missing rows are flights it did not fly: what it says is of the flights it finished.
    if (const int stopped = stop_signal) {
      PrintSetSummary(summary, results, out);
      out << Format("The set was stopped by %s: %ld of its %ld flights flown; the summary", SignalName(stopped),
                    end - first - lost, end - first)
          << (d.results.empty() ? "" : " and the results") << " are of those"
          << (options.plot.empty() ? "" : ", and no footprint is drawn") << ".\n";
      return 128 + stopped;
    }
    if (lost > 0) {
      PrintSetSummary(summary, results, out);
      throw UsageError(Format("--dispersion: %ld flights were lost with their worker processes", lost));
    }
    PrintSetSummary(summary, results, out);
    DrawSet(flight, mission, scenario, summary, results, out);
    return summary.kept == summary.flights ? 0 : 2;
  }
  if (!d.results.empty()) {
    std::string text = ResultsHeader();
    for (const FlightResult &r : results) text += ResultsRow(r);
    WriteWhole(d.results, text, "--results");
    out << "Results written to " << d.results.string() << "\n";
  }
  const SetSummary summary = Summarize(results);
  PrintSetSummary(summary, results, out);
  if (const std::string missing = MissingFlights(results); !missing.empty())
    throw UsageError(Format("--merge: flights %s of the set of %ld are missing; the summary is of the %zu merged",
                            missing.c_str(), results.front().set_flights, results.size()));
  DrawSet(Dispersed(options, mission), mission, scenario, summary, results, out);
  return summary.kept == summary.flights ? 0 : 2;
}

}  // namespace runner
