#include "runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "Orbitersdk.h"
#include "figures.h"
#include "flight_record.h"
#include "mission.h"
#include "outputs.h"
#include "plot.h"
#include "sim/files/safe_file.h"
#include "sim/navigation/pilot_keys.h"
#include "sim/physics/frames.h"
#include "sim/script/mission_script.h"
#include "sim/vessel/vessel.h"
#include "sim/world/world.h"
#include "text.h"

namespace runner {

volatile std::sig_atomic_t stop_signal = 0;

namespace {

// Higher than a vessel standing on the ground ever reads, for all its springs and rocking [m].
constexpr double kAbortApogee = 10.0;

std::string Stamp(double t) { return Format("T+%7.1f s  ", t); }

}  // namespace

const char *SignalName(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGPIPE:
      return "SIGPIPE";
    default:
      return "a signal";
  }
}

namespace {

// The status GetStatus reports, read without building the rest of a status (Euler angles among it) every frame.
bool Landed(const ::Vessel &v) { return v.Pose().status == 1; }

template <class T>
void Merge(std::vector<T> &into, const std::vector<T> &more) {
  // Sorting matters even when there is nothing to add, because ReadMission keeps the order of the
  // file, and ApplyInputsDue walks the list with an index that only moves forward.
  into.insert(into.end(), more.begin(), more.end());
  // Those of the same time keep their order: the mission's first, then the command line's.
  std::stable_sort(into.begin(), into.end(), [](auto &a, auto &b) { return a.t < b.t; });
}

class Flight {
 public:
  Flight(const Options &options, std::ostream &out, const FlightSetup &setup, FlightOutcome *outcome)
      : options_(options), out_(out), setup_(setup), outcome_(outcome), cockpit_(options.cockpit, out) {}

  int Run() {
    const auto scenario = ResolveScenario(options_);
    mission_ = ReadMission(scenario);
    const double fixedstep = options_.fixedstep.value_or(mission_.fixedstep.value_or(kDefaultFixedStep));
    const double maxsimtime = options_.maxsimtime.value_or(mission_.maxsimtime.value_or(kDefaultMaxSimTime));
    until_ = options_.until.value_or(mission_.until.value_or(Until::kTime));
    needed_ = setup_.wanted;
    for (const Expectation &e : mission_.expectations) needed_.push_back(e.figure);
    stop_when_known_ = setup_.stop_when_known && until_ == Until::kLanded && FinalAtTouchdown();
    const long steps = StepCount(maxsimtime, fixedstep);
    keys_ = mission_.keys;
    Merge(keys_, options_.keys);
    inputs_ = mission_.inputs;
    Merge(inputs_, options_.inputs);
    const sim::WorldConfig config = Config(fixedstep);
    // Before anything is flown: a run that cannot write what it was asked for does not fly for nothing.
    CheckOutputs(options_, scenario, sim::LogPath(config));
    if (setup_.adjust_inputs) setup_.adjust_inputs(keys_, inputs_);

    world_ = std::make_unique<sim::World>(config);
    if (!world_->LogProblem().empty()) out_ << "The simulator log is not written: " << world_->LogProblem() << "\n";
    record_ = std::make_unique<FlightRecord>(*world_);
    // The course of the flight is for a picture: the plot's, or the caller's.
    record_->KeepSamples(setup_.keep_samples && (!options_.plot.empty() || outcome_));
    record_->Resume(mission_.flown, mission_.figures, mission_.start);
    if (!mission_.title.empty()) out_ << mission_.title << "\n";
    out_ << "Flying " << scenario.string() << " at steps of " << fixedstep << " s for at most " << maxsimtime << " s\n";
    world_->LoadScenario(scenario);
    if (world_->Vessels().empty()) {
      throw UsageError(scenario.string() + ": the scenario has no vessel to fly (no BEGIN_SHIPS block with one)");
    }
    if (until_ == Until::kScript && !world_->Script()) {
      throw UsageError("--until script: " + scenario.string() + " has no Script line");
    }
    if (!options_.focus.empty()) {
      ::Vessel *v = world_->Find(options_.focus);
      if (!v || !world_->SetFocus(v->Handle())) throw UsageError("--focus: no vessel named " + options_.focus);
    }
    if (setup_.adjust_world) setup_.adjust_world(*world_);
    for (OBJHANDLE h : world_->Vessels()) {
      ::Vessel *v = world_->Find(h);
      out_ << "  " << v->Name() << " (" << v->ClassName() << ")"
           << Format(" at %s m", Grouped(v->Interface()->GetAltitude(ALTMODE_GROUND)).c_str())
           << (h == world_->Focus() ? ", in focus" : "") << "\n";
    }
    cockpit_.Start(*world_);
    OpenTelemetry();
    record_->Observe();
    Report();
    RecordTelemetry();

    last_navmodes_ = FocusNavmodes();
    bool met = until_ == Until::kTime;
    int stopped = 0;  // the signal that stopped the flight
    const auto started = std::chrono::steady_clock::now();
    last_progress_ = started;
    for (long i = 0; i < steps; ++i) {
      ApplyInputsDue();
      cockpit_.BeforeStep(*world_);
      world_->Step();
      // A state that is no number stops the flight before anything records it.
      if (!world_->NotFinite().empty()) break;
      record_->Observe();
      Report();
      ReportAfterStep();
      cockpit_.AfterStep(*world_);
      RecordTelemetry();
      if (options_.progress) Progress(maxsimtime, started);
      if (until_ != Until::kTime && UntilMet()) {
        met = true;
        break;
      }
      if ((stopped = stop_signal) != 0) break;
    }
    ClearProgress();
    const std::string &broken = world_->NotFinite();
    std::vector<std::string> failures;
    if (!broken.empty()) failures.push_back(broken + "; the flight ends there, and no scenario is saved");
    if (broken.empty()) RecordTelemetry(true);
    if (telemetry_) {
      try {
        telemetry_->Commit();
      } catch (const sim::Error &e) {
        failures.push_back(std::string("--telemetry: ") + e.what());
      }
    }
    ReportUnused();
    if (broken.empty()) cockpit_.Finish(*world_);
    for (const std::string &f : cockpit_.Failures()) failures.push_back(f);
    if (!options_.save.empty() && broken.empty()) {
      try {
        // With the mission it came from, so that a flight from it keeps the mission's promises.
        world_->SaveScenario(options_.save, MissionBlock(mission_, world_->SimTime(), record_->Origin().first,
                                                         record_->Origin().second, record_->Values()));
        out_ << Stamp(world_->SimTime()) << "scenario saved to " << options_.save.string() << "\n";
      } catch (const sim::Error &e) {
        failures.push_back(std::string("--save: ") + e.what());
      }
    }
    if (broken.empty()) PrintSummary();
    if (!met && broken.empty() && !stopped) out_ << UntilNotMet(until_) << "\n";
    const bool kept = broken.empty() && KeptPromises();
    if (!options_.plot.empty()) {
      try {
        DrawPlot(options_.plot, mission_.title.empty() ? scenario.filename().string() : mission_.title,
                 record_->Samples(), record_->Marks());
        out_ << "Plot written to " << options_.plot.string() << "\n";
      } catch (const sim::Error &e) {
        failures.push_back(std::string("--plot: ") + e.what());
      }
    }
    const bool script_failed = world_->Script() && world_->Script()->Failed();
    if (script_failed) out_ << "The mission script stopped on an error.\n";
    if (outcome_) {
      outcome_->figures = record_->Values();
      outcome_->until_met = met;
      outcome_->kept = kept;
      outcome_->script_failed = script_failed;
      outcome_->stopped_when_known = stopped_when_known_;
      outcome_->entry_latitude = record_->StartLatitude();
      outcome_->entry_longitude = record_->StartLongitude();
      if (setup_.keep_samples) outcome_->samples = record_->Samples();
    }
    // One that came while the outputs were written did not cut them short, but the run was still stopped.
    if (!stopped) stopped = stop_signal;
    if (stopped) {
      out_ << Format("The flight was stopped at T+%.1f s by %s.\n", world_->SimTime(), SignalName(stopped));
    }
    if (!failures.empty()) {
      std::string lines;
      for (const std::string &f : failures) lines += (lines.empty() ? "" : "\nkq2sim: ") + f;
      throw sim::Error(lines);
    }
    if (stopped) return 128 + stopped;
    return met && kept && !script_failed ? 0 : 2;
  }

 private:
  sim::WorldConfig Config(double fixedstep) const {
    sim::WorldConfig config;
    config.root = options_.root;
    config.dt = fixedstep;
    config.graphics_client = options_.graphics_client;
    config.sound_addon = options_.sound;
    config.density_scale = setup_.density_scale;
    config.mesh_files = setup_.mesh_files;
    config.log_file = setup_.log_file;
    config.dock_rule = options_.dock_rule;
    config.script.trusted = options_.trust_script;
    ConfigureCockpit(options_.cockpit, config);
    return config;
  }

  // Keys, input-box answers and the pilot's commands whose time has come, before the step that starts then; the
  // keys held long enough are let go first.
  void ApplyInputsDue() {
    const double now = world_->SimTime() + 1e-9;
    ReleaseKeysDue(now);
    const auto &commands = options_.commands;
    for (; next_command_ < commands.size() && commands[next_command_].t <= now; ++next_command_) {
      Command(commands[next_command_]);
    }
    for (; next_key_ < keys_.size() && keys_[next_key_].t <= now; ++next_key_) Press(keys_[next_key_]);
    for (; next_input_ < inputs_.size() && inputs_[next_input_].t <= now; ++next_input_) {
      const TimedInput &in = inputs_[next_input_];
      if (world_->OpenInputBox()) {
        const std::string title = world_->OpenInputBox()->title;
        const bool closed = world_->AnswerInputBox(in.text);
        Print(Stamp(world_->SimTime()) + "input \"" + in.text + "\" typed into \"" + title + "\"" +
              (closed ? "" : " (refused, the box stays open)"));
      } else {
        Print(Stamp(world_->SimTime()) + "input: no input box is open for \"" + in.text + "\"");
      }
    }
  }

  // The key goes down (with its modifiers) and stays down until its hold is over: at least one step, so that a
  // tap of a key the simulator reads while it is held (Numpad*) acts once.
  void Press(const TimedKey &key) {
    Hold(key, true);
    char kstate[256];
    std::copy(world_->HeldKeys(), world_->HeldKeys() + 256, kstate);
    const int modes = FocusNavmodes();
    int used = world_->SendKey(key.code, true, nullptr, kstate);
    // Ctrl+D is the simulator's own undock command for a key the vessel leaves to it.
    if (!used && key.ctrl && !key.shift && key.code == OAPI_KEY_D) {
      if (::Vessel *v = world_->Find(world_->Focus())) {
        for (UINT i = 0; i < v->DockCount(); ++i) used |= v->Undock(i, nullptr);
      }
    }
    const std::string modes_changed = NavmodeChanges(modes, FocusNavmodes());
    last_navmodes_ = FocusNavmodes();
    const bool simulators = !used && sim::nav::IsHeldKey(key.code, kstate);
    std::string what;
    if (!modes_changed.empty()) {
      what = ": " + modes_changed;
    } else if (simulators) {
      what = " (the simulator's, while held)";
    } else if (!used) {
      what = " (not used by the vessel)";
    }
    if (key.hold > 0) what += Format(", held for %g s", key.hold);
    Print(Stamp(world_->SimTime()) + "key " + key.name + what);
    held_.push_back({key, world_->SimTime() + std::max(key.hold, 0.5 * world_->Dt()), simulators});
  }

  void ReleaseKeysDue(double now) {
    for (size_t i = 0; i < held_.size();) {
      if (held_[i].until > now) {
        ++i;
        continue;
      }
      const TimedKey key = held_[i].key;
      const bool simulators = held_[i].simulators;
      held_.erase(held_.begin() + static_cast<long>(i));
      Hold(key, false);
      char kstate[256];
      std::copy(world_->HeldKeys(), world_->HeldKeys() + 256, kstate);
      world_->SendKey(key.code, false, nullptr, kstate);
      if (simulators) Print(Stamp(world_->SimTime()) + "key " + key.name + " let go" + ThrottleState());
    }
  }

  // A key and its modifiers down or up; a modifier stays down while another held key needs it.
  void Hold(const TimedKey &key, bool down) {
    auto hold = [&](DWORD code) {
      int &n = hold_count_[code & 0xFF];
      n += down ? 1 : -1;
      world_->HoldKey(code, n > 0);
    };
    hold(key.code);
    if (key.ctrl) hold(OAPI_KEY_LCONTROL);
    if (key.shift) hold(OAPI_KEY_LSHIFT);
  }

  int FocusNavmodes() const {
    const ::Vessel *v = world_->Find(world_->Focus());
    return v ? v->NavModes() : 0;
  }

  // "Retrograde on", "kill rotation off, Prograde on" ...
  static std::string NavmodeChanges(int before, int after) {
    static const char *const kNames[] = {"kill rotation", "level horizon", "Prograde",  "Retrograde",
                                         "Normal",        "Antinormal",    "hold altitude"};
    std::string off, on;
    for (int m = 0; m < 7; ++m) {
      const int bit = 1 << m;
      if ((before & bit) && !(after & bit)) off += (off.empty() ? "" : ", ") + std::string(kNames[m]);
      if (!(before & bit) && (after & bit)) on += (on.empty() ? "" : ", ") + std::string(kNames[m]);
    }
    if (!off.empty()) off += " off";
    if (!on.empty()) on += " on";
    return off + (!off.empty() && !on.empty() ? ", " : "") + on;
  }

  // ", main engines at 100 %" for a vessel that has any.
  std::string ThrottleState() const {
    ::Vessel *v = world_->Find(world_->Focus());
    if (!v || !v->GroupOfType(THGROUP_MAIN)) return "";
    return Format(", main engines at %.0f %%", 100 * v->Interface()->GetThrusterGroupLevel(THGROUP_MAIN));
  }

  // What the step did of the pilot's commands: the level the vessel holds after its own step, and the navigation
  // modes that switched themselves off (kill rotation once the turn has stopped) or that the vessel switched.
  void ReportAfterStep() {
    if (throttle_report_) {
      const double asked = *throttle_report_;
      throttle_report_.reset();
      if (::Vessel *v = world_->Find(world_->Focus())) {
        const double level = v->Interface()->GetThrusterGroupLevel(THGROUP_MAIN);
        Print(Stamp(world_->SimTime()) + Format("main engines at %.0f %%", 100 * asked) +
              (std::fabs(level - asked) < 1e-9 ? "" : " (the vessel holds them at " + Format("%.0f %%)", 100 * level)));
      }
    }
    const int modes = FocusNavmodes();
    if (modes != last_navmodes_) {
      const std::string changed = NavmodeChanges(last_navmodes_, modes);
      last_navmodes_ = modes;
      if (!changed.empty()) Print(Stamp(world_->SimTime()) + changed);
    }
  }

  void Command(const TimedCommand &c) {
    ::Vessel *v = world_->Find(world_->Focus());
    if (!v) return;
    if (c.kind == TimedCommand::kThrottle) {
      // Told after the step, once the vessel has had its say (a capsule with its nose cone shut holds them at 0).
      v->Interface()->SetThrusterGroupLevel(THGROUP_MAIN, c.level);
      throttle_report_ = c.level;
      return;
    }
    const bool pro = c.kind == TimedCommand::kPrograde;
    const char *what = pro ? "prograde" : "retrograde";
    if (v->Docked() || v->ParentAttachment() || v->Landed()) {
      Print(Stamp(world_->SimTime()) + what + ": not turned, the vessel is docked, attached or landed");
      return;
    }
    // Nose along (or against) the velocity, its +y away from the planet, and turning with the orbit as the
    // simulator's autopilot would hold it once it has made its turn.
    VESSELSTATUS vs;
    v->GetStatus(vs);
    const VECTOR3 r = vs.rpos, u = vs.rvel;
    const VECTOR3 z = unit(pro ? u : -u);
    const VECTOR3 y = unit(r - z * dotp(r, z));
    const VECTOR3 x = crossp(y, z);
    const MATRIX3 R = _M(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    const VECTOR3 w = crossp(u, r) / dotp(r, r);  // the orbit's turn: a point at r moves with cross(r, w)
    vs.arot = sim::phys::MatrixToEuler(R);
    vs.vrot = tmul(R, w);
    v->SetStatus(vs);
    Print(Stamp(world_->SimTime()) + "turned " + what + ", turning with the orbit");
  }

  void Report() {
    const auto &marks = record_->Marks();
    // The index remembers how far the marks have been told, so each is printed once, however often
    // this is called.
    for (; reported_ < marks.size(); ++reported_) Print(Stamp(marks[reported_].t) + marks[reported_].text);
  }

  // One line of the flight's story, in place of the progress line.
  void Print(const std::string &line) {
    ClearProgress();
    out_ << line << "\n";
  }

  void Progress(double maxsimtime, std::chrono::steady_clock::time_point started) {
    const auto now = std::chrono::steady_clock::now();
    // Redraws at most five times a second of real time, so the terminal does not slow down a fast
    // flight.
    if (now - last_progress_ < std::chrono::milliseconds(200)) return;
    last_progress_ = now;
    const auto &s = record_->Last();
    const double wall = std::chrono::duration<double>(now - started).count();
    // Returns to the start of the line and clears it, so the new text replaces the old. Without a
    // line end it would sit in the buffer, hence the flush.
    out_ << "\r\033[K" << Stamp(world_->SimTime())
         << (s ? Format("altitude %s m, %s m/s", Grouped(s->altitude).c_str(), Grouped(s->airspeed).c_str()) : "")
         << Format("  (%.0f %% of %g s, %.0fx real time)", 100 * world_->SimTime() / maxsimtime, maxsimtime,
                   wall > 0 ? world_->SimTime() / wall : 0.0)
         << std::flush;
    progress_shown_ = true;
  }

  void ClearProgress() {
    // Without a progress line no control characters are written, which keeps output sent to a file
    // plain.
    if (!progress_shown_) return;
    out_ << "\r\033[K";
    progress_shown_ = false;
  }

  bool UntilMet() {
    if (until_ == Until::kScript) return world_->Script()->Finished();
    const ::Vessel *v = world_->Find(world_->Focus());
    if (!v) return false;
    // Landed: come down and come to rest; a vessel that starts on the ground has not landed yet.
    if (until_ == Until::kLanded) {
      // Not at rest, and no stop before: the figures need not be looked up by name.
      if (!stop_when_known_ && !Landed(*v)) return false;
      if (!record_->Value("touchdown_speed")) return false;
      if (Landed(*v)) return true;
      return stopped_when_known_ = stop_when_known_ && FiguresKnown();
    }
    return v->Docked();
  }

  // Whether every figure the flight promises or is wanted for (needed_) stays what it is once the focus vessel is
  // down, and whether each has its value.
  bool FinalAtTouchdown() const {
    return std::ranges::all_of(needed_, [](const std::string &f) {
      const FigureInfo *info = FindFigure(f);
      return info && info->final_at_touchdown;
    });
  }
  bool FiguresKnown() const {
    return std::ranges::all_of(needed_, [this](const std::string &f) { return record_->Value(f).has_value(); });
  }

  void OpenTelemetry() {
    if (options_.telemetry.empty()) return;
    try {
      telemetry_ = std::make_unique<sim::SafeFile>(options_.telemetry);
    } catch (const sim::Error &e) {
      throw UsageError(std::string("--telemetry: ") + e.what());
    }
    telemetry_->Write("time_s,altitude_m,vertical_speed_mps,airspeed_mps,mach,dynamic_pressure_pa,g_load,aoa_deg,"
                  "density_kgpm3,mass_kg,propellant_kg,heating,drogue,mains,latitude_deg,longitude_deg,"
                  "rate_x_radps,rate_y_radps,rate_z_radps\n");
  }

  // A row every telemetry interval, and the last step's row at the end of the flight.
  void RecordTelemetry(bool last = false) {
    if (!telemetry_ || !record_->Last()) return;
    const double t = world_->SimTime();
    if (last ? t == last_row_ : t + 1e-9 < next_row_) return;
    next_row_ = t + options_.telemetry_interval;
    last_row_ = t;
    const Sample &s = *record_->Last();
    const VECTOR3 w = world_->Find(world_->Focus())->State().omega;
    telemetry_->Write(Format("%.3f,%.3f,%.4f,%.4f,%.5f,%.3f,%.4f,%.3f,%.6e,%.3f,%.3f,%.4f,%d,%d,%.6f,%.6f,%.6f,%.6f,%.6f\n",
                         s.t, s.altitude, s.vertical_speed, s.airspeed, s.mach, s.dynamic_pressure, s.g_load, s.aoa,
                         s.density, s.mass, s.propellant, s.heating, s.drogue, s.mains, s.latitude, s.longitude, w.x,
                         w.y, w.z));
  }

  void ReportUnused() {
    // What lies beyond the index never came due, because the flight stopped early or the time is
    // past its end.
    for (size_t i = next_key_; i < keys_.size(); ++i) {
      out_ << "Key " << keys_[i].name << " at " << keys_[i].t << " s was not pressed: the flight ended first.\n";
    }
    for (size_t i = next_input_; i < inputs_.size(); ++i) {
      out_ << "Input \"" << inputs_[i].text << "\" at " << inputs_[i].t
           << " s was not typed: the flight ended first.\n";
    }
  }

  std::string Figure(const std::string &name, int decimals = 0) const {
    const auto v = record_->Value(name);
    if (!v) return "none";
    const FigureInfo *info = FindFigure(name);
    // The unit is added only when its text is not empty, so a bare number has no trailing blank.
    return Grouped(*v, decimals) + (info && *info->unit ? std::string(" ") + info->unit : "");
  }

  void Line(const char *what, const std::string &value) { out_ << Format("    %-24s", what) << value << "\n"; }

  void PrintSummary() {
    const FlightRecord &r = *record_;
    out_ << "\nSummary at " << Format("T+%.1f s", world_->SimTime()) << "\n";
    const bool descent =
        r.Value("drogue_altitude") || r.Value("touchdown_speed") || r.Value("peak_dynamic_pressure").value_or(0) > 100;
    if (descent) {
      out_ << "  Descent\n";
      Line("peak deceleration", Figure("peak_deceleration", 2));
      Line("peak dynamic pressure", Figure("peak_dynamic_pressure"));
      Line("peak heating level", Figure("peak_heating", 2));
      if (r.Value("trunk_jettison_altitude")) Line("trunk jettisoned at", Figure("trunk_jettison_altitude"));
      Line("drogue out",
           r.Value("drogue_altitude") ? Figure("drogue_altitude") + " at " + Figure("drogue_speed", 1) : "no");
      Line("mains out",
           r.Value("mains_altitude") ? Figure("mains_altitude") + " at " + Figure("mains_speed", 1) : "no");
      Line("touchdown", r.Value("touchdown_speed")
                            ? Figure("touchdown_speed", 2) + " at " +
                                  Place(*r.Value("touchdown_latitude"), *r.Value("touchdown_longitude"))
                            : "no");
    }
    if (r.Docking()) {
      out_ << "  Docking\n";
      Line("capture", "T+" + Figure("capture_time", 1) + ", closing at " + Figure("capture_speed", 3));
      Line("hard dock", r.Value("hard_dock_time") ? "T+" + Figure("hard_dock_time", 1) : "no");
      Line("undocked", r.Value("undock_time") ? "T+" + Figure("undock_time", 1) : "no");
    }
    // Off the ground it started on: an abort (a capsule that stays landed has none to tell).
    if (r.StartedOnGround() && r.Value("apogee").value_or(0) > kAbortApogee) {
      out_ << "  Abort\n";
      Line("apogee", Figure("apogee"));
      Line("distance from the pad", Figure("pad_distance"));
    }
    if (!r.Sounds().empty()) {
      std::string sounds;
      for (const std::string &s : r.Sounds()) sounds += (sounds.empty() ? "" : ", ") + s;
      out_ << "  Sounds\n    " << sounds << "\n";
    }
    out_ << "  Vessels\n";
    for (OBJHANDLE h : world_->Vessels()) {
      const ::Vessel *v = world_->Find(h);
      VESSEL *iface = v->Interface();
      VECTOR3 air;
      iface->GetAirspeedVector(FRAME_LOCAL, air);
      out_ << Format("    %-20s %-22s mass %9.1f kg  altitude %11.1f m  airspeed %8.2f m/s%s\n", v->Name().c_str(),
                     v->ClassName().c_str(), iface->GetMass(), iface->GetAltitude(ALTMODE_GROUND), length(air),
                     Landed(*v) ? "  landed" : "");
    }
  }

  bool KeptPromises() {
    if (mission_.expectations.empty()) return true;
    bool all = true;
    out_ << "  Promised\n";
    for (const Expectation &e : mission_.expectations) {
      const auto v = record_->Value(e.figure);
      const bool met = v && Met(e, *v);
      all &= met;
      if (!met && outcome_) outcome_->unmet.push_back(e.figure);
      const FigureInfo *info = FindFigure(e.figure);
      out_ << Format("    %-24s %-3s %-10g %-4s ", e.figure.c_str(), e.op.c_str(), e.value, info->unit)
           << (v ? Format("%-12.6g", *v) : std::string("none        ")) << (met ? "met" : "NOT MET") << "\n";
    }
    out_ << (all ? "Every promised figure was met.\n" : "Not every promised figure was met.\n");
    return all;
  }

  const Options &options_;
  std::ostream &out_;
  const FlightSetup &setup_;
  FlightOutcome *outcome_;
  Mission mission_;
  Until until_ = Until::kTime;
  std::vector<std::string> needed_;  // the figures promised and wanted
  bool stop_when_known_ = false, stopped_when_known_ = false;
  std::vector<TimedKey> keys_;
  std::vector<TimedInput> inputs_;
  std::unique_ptr<sim::World> world_;
  std::unique_ptr<FlightRecord> record_;
  CockpitSession cockpit_;
  size_t reported_ = 0;
  size_t next_key_ = 0, next_input_ = 0, next_command_ = 0;
  struct HeldKey {
    TimedKey key;
    double until;     // [s] let go before the first step that starts then or later
    bool simulators;  // a key the simulator reads while it is held: its let-go is told
  };
  std::vector<HeldKey> held_;
  int hold_count_[256] = {};
  std::optional<double> throttle_report_;
  int last_navmodes_ = 0;
  std::unique_ptr<sim::SafeFile> telemetry_;
  // Zero makes the first row due at once, and -1 is a time the clock does not show, so no row
  // counts as written yet.
  double next_row_ = 0, last_row_ = -1;  // [s]
  bool progress_shown_ = false;
  std::chrono::steady_clock::time_point last_progress_;
};

}  // namespace

int Fly(const Options &options, std::ostream &out) { return Flight(options, out, FlightSetup{}, nullptr).Run(); }

int Fly(const Options &options, std::ostream &out, const FlightSetup &setup, FlightOutcome *outcome) {
  return Flight(options, out, setup, outcome).Run();
}

}  // namespace runner
