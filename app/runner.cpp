#include "runner.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "Orbitersdk.h"
#include "sim/vessel.h"
#include "sim/world.h"

namespace runner {

namespace {

std::string Stamp(double t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "[%9.2f s] ", t);
  return buf;
}

// The kinds of timeline event a person watching the flight wants to see; the simulator log has the rest.
bool Shown(const std::string &kind) { return kind != "log"; }

double Propellant(const Vessel &v) {
  double m = 0;
  for (const sim::Tank *tank : v.Tanks().Live()) m += tank->mass;
  return m;
}

bool Landed(VESSEL *v) {
  VESSELSTATUS vs;
  v->GetStatus(vs);
  return vs.status == 1;
}

bool Docked(VESSEL *v) {
  for (UINT i = 0; i < v->DockCount(); ++i) {
    if (v->GetDockStatus(v->GetDockHandle(i))) return true;
  }
  return false;
}

class Flight {
 public:
  Flight(const Options &options, std::ostream &out)
      : options_(options), out_(out), world_(Config(options)), cockpit_(options.cockpit, out) {}

  int Run() {
    const auto scenario = ResolveScenario(options_);
    out_ << "Flying " << scenario.string() << " at steps of " << options_.fixedstep << " s for at most "
         << options_.maxsimtime << " s\n";
    world_.LoadScenario(scenario);
    if (!options_.focus.empty()) {
      Vessel *v = world_.Find(options_.focus);
      if (!v || !world_.SetFocus(v->Handle())) throw UsageError("--focus: no vessel named " + options_.focus);
    }
    cockpit_.Start(world_);
    OpenTelemetry();
    ReportEvents();
    RecordTelemetry();

    bool met = options_.until == Until::kTime;
    // Whole steps only: the last one may end past maxsimtime by less than a step.
    const long steps = std::lround(std::ceil(options_.maxsimtime / options_.fixedstep - 1e-9));
    for (long i = 0; i < steps; ++i) {
      ApplyInputsDue();
      cockpit_.BeforeStep(world_);
      world_.Step();
      ReportEvents();
      cockpit_.AfterStep(world_);
      WatchGroundContact();
      RecordTelemetry();
      if (options_.until != Until::kTime && UntilMet()) {
        met = true;
        break;
      }
    }
    ReportUnused();
    cockpit_.Finish(world_);
    if (!options_.save.empty()) {
      world_.SaveScenario(options_.save);
      out_ << Stamp(world_.SimTime()) << "scenario saved to " << options_.save.string() << "\n";
    }
    PrintSummary();
    if (!met) out_ << "The focus vessel has not " << (options_.until == Until::kLanded ? "landed" : "docked") << ".\n";
    return met ? 0 : 2;
  }

 private:
  static sim::WorldConfig Config(const Options &options) {
    sim::WorldConfig config;
    config.root = options.root;
    config.dt = options.fixedstep;
    config.graphics_client = options.graphics_client;
    config.sound_addon = options.sound;
    ConfigureCockpit(options.cockpit, config);
    return config;
  }

  VESSEL *FocusVessel() const {
    Vessel *v = world_.Find(world_.Focus());
    return v ? v->Interface() : nullptr;
  }

  // Keys and input-box answers whose time has come, before the step that starts at that time.
  void ApplyInputsDue() {
    const double now = world_.SimTime() + 1e-9;
    for (; next_key_ < options_.keys.size() && options_.keys[next_key_].t <= now; ++next_key_) {
      Press(options_.keys[next_key_]);
    }
    for (; next_input_ < options_.inputs.size() && options_.inputs[next_input_].t <= now; ++next_input_) {
      const TimedInput &in = options_.inputs[next_input_];
      if (world_.OpenInputBox()) {
        const std::string title = world_.OpenInputBox()->title;
        const bool closed = world_.AnswerInputBox(in.text);
        out_ << Stamp(world_.SimTime()) << "input: \"" << in.text << "\" typed into \"" << title << "\""
             << (closed ? "" : " (refused, the box stays open)") << "\n";
      } else {
        out_ << Stamp(world_.SimTime()) << "input: no input box is open for \"" << in.text << "\"\n";
      }
    }
  }

  void Press(const TimedKey &key) {
    char kstate[256] = {};
    kstate[key.code] = static_cast<char>(0x80);
    if (key.ctrl) kstate[OAPI_KEY_LCONTROL] = static_cast<char>(0x80);
    if (key.shift) kstate[OAPI_KEY_LSHIFT] = static_cast<char>(0x80);
    const int used = world_.SendKey(key.code, true, nullptr, kstate);
    kstate[key.code] = 0;
    world_.SendKey(key.code, false, nullptr, kstate);
    out_ << Stamp(world_.SimTime()) << "key: " << key.name << (used ? "" : " (not used by the vessel)") << "\n";
  }

  // Each with the focus vessel's altitude above ground, which tells where in the flight it happened.
  void ReportEvents() {
    const auto &events = world_.Events();
    if (reported_ == events.size()) return;
    VESSEL *focus = FocusVessel();
    char where[64] = "";
    if (focus)
      std::snprintf(where, sizeof where, "  (%s at %.0f m)", focus->GetName(), focus->GetAltitude(ALTMODE_GROUND));
    for (; reported_ < events.size(); ++reported_) {
      const sim::Event &e = events[reported_];
      if (Shown(e.kind)) out_ << Stamp(e.t) << e.kind << ": " << e.text << where << "\n";
    }
  }

  // The first ground contact of every vessel, with its sink rate, and its coming to rest (landed).
  void WatchGroundContact() {
    for (OBJHANDLE h : world_.Vessels()) {
      VESSEL *v = world_.Find(h)->Interface();
      Contact &c = contact_[h];
      if (!c.touched && v->GroundContact()) {
        c.touched = true;
        VECTOR3 air;
        v->GetAirspeedVector(FRAME_HORIZON, air);
        char line[160];
        std::snprintf(line, sizeof line, "touchdown: %s at %.2f m/s down, %.2f m/s along the ground\n", v->GetName(),
                      -air.y, std::hypot(air.x, air.z));
        out_ << Stamp(world_.SimTime()) << line;
      }
      if (!c.landed && Landed(v)) {
        c.landed = true;
        out_ << Stamp(world_.SimTime()) << "landed: " << v->GetName() << "\n";
      }
    }
  }

  bool UntilMet() const {
    VESSEL *v = FocusVessel();
    if (!v) return false;
    return options_.until == Until::kLanded ? Landed(v) : Docked(v);
  }

  void OpenTelemetry() {
    if (options_.telemetry.empty()) return;
    telemetry_.open(options_.telemetry);
    if (!telemetry_) throw UsageError("--telemetry: cannot write " + options_.telemetry.string());
    telemetry_ << "time_s,altitude_m,airspeed_mps,mach,density_kgpm3,mass_kg,propellant_kg,"
                  "rate_x_radps,rate_y_radps,rate_z_radps\n";
  }

  void RecordTelemetry() {
    if (!telemetry_.is_open()) return;
    const double t = world_.SimTime();
    if (t + 1e-9 < next_row_) return;
    next_row_ = t + options_.telemetry_interval;
    Vessel *v = world_.Find(world_.Focus());
    if (!v) return;
    VESSEL *iface = v->Interface();
    VECTOR3 air, rates;
    iface->GetAirspeedVector(FRAME_LOCAL, air);
    iface->GetAngularVel(rates);
    char row[320];
    std::snprintf(row, sizeof row, "%.3f,%.3f,%.4f,%.5f,%.6e,%.3f,%.3f,%.6f,%.6f,%.6f\n", t,
                  iface->GetAltitude(ALTMODE_GROUND), length(air), iface->GetMachNumber(), iface->GetAtmDensity(),
                  iface->GetMass(), Propellant(*v), rates.x, rates.y, rates.z);
    telemetry_ << row;
  }

  void ReportUnused() {
    for (size_t i = next_key_; i < options_.keys.size(); ++i) {
      out_ << "Key " << options_.keys[i].name << " at " << options_.keys[i].t
           << " s was not pressed: the flight ended first.\n";
    }
    for (size_t i = next_input_; i < options_.inputs.size(); ++i) {
      out_ << "Input \"" << options_.inputs[i].text << "\" at " << options_.inputs[i].t
           << " s was not typed: the flight ended first.\n";
    }
  }

  void PrintSummary() {
    out_ << Stamp(world_.SimTime()) << "end of the flight, " << world_.Vessels().size() << " vessel(s)\n";
    for (OBJHANDLE h : world_.Vessels()) {
      const Vessel *v = world_.Find(h);
      VESSEL *iface = v->Interface();
      VECTOR3 air;
      iface->GetAirspeedVector(FRAME_LOCAL, air);
      char line[256];
      std::snprintf(line, sizeof line, "  %-20s %-22s mass %9.1f kg  altitude %11.1f m  airspeed %8.2f m/s%s\n",
                    v->Name().c_str(), v->ClassName().c_str(), iface->GetMass(), iface->GetAltitude(ALTMODE_GROUND),
                    length(air), Landed(iface) ? "  landed" : "");
      out_ << line;
    }
  }

  const Options &options_;
  std::ostream &out_;
  sim::World world_;
  CockpitSession cockpit_;
  size_t reported_ = 0;
  size_t next_key_ = 0, next_input_ = 0;
  struct Contact {
    bool touched = false, landed = false;
  };
  std::map<OBJHANDLE, Contact> contact_;
  std::ofstream telemetry_;
  double next_row_ = 0;  // [s]
};

}  // namespace

int Fly(const Options &options, std::ostream &out) { return Flight(options, out).Run(); }

}  // namespace runner
