// What a person watching a flight wants to know, read from the World after every step: the events in the words
// of the flight (from the timeline and from what can be seen of the vessels: meshes hidden, parts released,
// ports joined, canopy area, the reentry glow), the focus vessel's flight data, and the figures of the flight.
// It knows the capsule only from outside, as a pilot does: its class names, mesh names and particle textures.
#pragma once

#include <OrbiterAPI.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {
class World;
struct ParticleStream;
}  // namespace sim
class Vessel;

namespace runner {

// Chute states as the telemetry gives them.
enum DrogueState { kDrogueStowed = 0, kDrogueOut = 1, kDrogueReleased = 2 };
enum MainsState { kMainsStowed = 0, kMainsOut = 1, kMainsInflated = 2, kMainsReleased = 3 };

// The focus vessel after a step.
struct Sample {
  double t;                    // [s]
  double altitude;             // [m] above ground
  double vertical_speed;       // [m/s] up positive
  double airspeed;             // [m/s]
  double mach;                 // []
  double dynamic_pressure;     // [Pa]
  double g_load;               // [g] felt acceleration (all but gravity) over the step
  double aoa;                  // [deg] angle of attack
  double density;              // [kg/m^3]
  double mass;                 // [kg]
  double propellant;           // [kg]
  double heating;              // [0..1] the capsule's reentry glow
  double latitude, longitude;  // [deg]
  int drogue, mains;           // DrogueState, MainsState
  // Towards a docking target (the nearest other vessel with a port): NaN without one.
  double range;    // [m] from the focus vessel's first port to the target's nearest one
  double closing;  // [m/s] the range's rate of shrinking over the step
  double ring;     // [m] how far the focus vessel's first port has moved out along z since the start
};

// One event in words.
struct Mark {
  double t;  // [s]
  std::string text;
  bool chart;  // worth marking on the plot
};

class FlightRecord {
 public:
  explicit FlightRecord(sim::World &world);

  // Reads what happened in the step just taken (or, the first time, the start).
  void Observe();
  // A flight from a state saved in a mission's flight, `flown` s into it: its figures so far are these, its
  // times count from the mission's start, and the distance from the start is from where the mission started.
  // Before the first Observe.
  void Resume(double flown, const std::vector<std::pair<std::string, double>> &figures,
              const std::optional<std::pair<double, double>> &start);
  // Whether Samples() keeps the course of the flight (it does unless told otherwise); Last() is kept anyway.
  void KeepSamples(bool keep) { keep_samples_ = keep; }

  const std::vector<Mark> &Marks() const { return marks_; }
  // The course of the flight: every step's sample, or every 2nd, 4th ... of a long flight.
  const std::vector<Sample> &Samples() const { return samples_; }
  // The focus vessel after the last step; nothing before the first Observe or without a focus vessel.
  const std::optional<Sample> &Last() const { return last_; }
  // The figures that happened (figures.h names them).
  const std::map<std::string, double, std::less<>> &Values() const { return values_; }
  std::optional<double> Value(std::string_view name) const;
  const std::vector<std::string> &Sounds() const { return sounds_; }  // file names, in order played
  bool StartedOnGround() const { return started_on_ground_; }
  double StartLatitude() const { return start_lat_; }  // [deg] of the focus vessel at the first observation
  double StartLongitude() const { return start_lng_; }
  // [deg] latitude, longitude where the mission's flight started: the start, or a resumed mission's own.
  const std::pair<double, double> &Origin() const { return origin_; }
  bool Docking() const { return values_.count("capture_time") > 0; }
  // [s] The mission's time now: the World's, and what was flown before a resumed state.
  double MissionTime() const;

 private:
  struct Seen {
    double airborne_since = -1;   // [s] when it last left the ground; -1 while on it
    bool born_on_ground = false;  // made during the flight on or just over the ground
    bool touched = false, landed = false;
    bool docked = false;
    int redocks = 0;               // steps in a row in which the ports were joined again
    double port_z = 0;             // [m] where the port was at capture
    // [m] how far the ring must draw the port in to be the hard dock. A pair loaded docked was captured before
    // the save, at a port position the save does not keep: any draw in ends its hard dock (0 until its first
    // hard dock or capture; ports joined again where they were, as at load, change nothing).
    double hard_dock_draw = 0.01;
    VECTOR3 rpos = {}, rvel = {};  // before the step
    VECTOR3 gravity = {};          // [m/s^2] at rpos, while it is the focus vessel
  };

  void Timeline(::Vessel *focus, bool start);  // start: the events of the scenario load
  void Created(const std::string &name, const std::string &cls);
  void Mesh(const std::string &mesh, const std::string &vessel, const std::string &what, ::Vessel *focus, bool loaded);
  void Ground(::Vessel &v, Seen &s, bool focus);
  void Docks(::Vessel &v, Seen &s, bool redocked);
  void Canopy(::Vessel &focus);
  Sample Measure(::Vessel &v, Seen &s);
  VECTOR3 Gravity(const VECTOR3 &r) const;  // [m/s^2]
  const std::vector<const sim::ParticleStream *> &GlowStreams(const ::Vessel &v);
  void Keep(const Sample &m);
  void Add(const std::string &text, bool chart = true);
  void Set(std::string_view figure, double value);
  void Peak(std::string_view figure, double value);
  void Put(std::string_view figure, double value);                  // set or replace
  void Peak(double *&slot, std::string_view figure, double value);  // the same through the figure's slot
  void Put(double *&slot, std::string_view figure, double value);

  sim::World &world_;
  size_t events_seen_ = 0;
  std::map<OBJHANDLE, Seen> seen_;
  std::vector<Mark> marks_;
  std::vector<Sample> samples_;
  std::optional<Sample> last_;
  bool observed_ = false;
  long step_ = 0, stride_ = 1;
  bool keep_samples_ = true;
  std::map<std::string, double, std::less<>> values_;  // looked up by string_view: no key built per frame
  struct {
    double *peak_deceleration = nullptr, *peak_dynamic_pressure = nullptr, *peak_heating = nullptr;
    double *apogee = nullptr, *pad_distance = nullptr, *flight_time = nullptr;
  } slots_;                         // in values_, once set
  std::vector<OBJHANDLE> vessels_;  // the World's vessels of this observation
  std::vector<std::pair<::Vessel *, Seen *>> observed_now_;  // the same, with what is known of them
  std::vector<std::string> sounds_;
  std::vector<std::string> redocked_;  // vessels whose ports were joined again this step
  bool started_on_ground_ = false;
  double start_lat_ = 0, start_lng_ = 0;  // [deg]
  double flown_before_ = 0;               // [s] of the mission before a resumed state
  std::optional<std::pair<double, double>> mission_start_;  // [deg] where a resumed mission started
  std::pair<double, double> origin_{0, 0};                  // [deg] what the distance from the start is from
  double start_sin_ = 0, start_cos_ = 1;  // of start_lat_
  int drogue_ = kDrogueStowed, mains_ = kMainsStowed;
  double load_time_ = 0;        // [s] simulation time of the first observation, just after the load
  bool canopy_loaded_ = false;  // the mains were out in the loaded scenario and have not been seen growing
  void Target(::Vessel &focus, Sample &m);
  double canopy_area_ = -1;  // [m^2] the focus vessel's airfoil area at the last step, after the mains came out
  const void *focus_ = nullptr;
  // The focus vessel's streams drawn with the reentry texture, as of its streams' count of changes.
  double port_start_z_ = NAN, last_range_ = NAN;  // [m]
  bool last_docked_ = false;  // the focus vessel was docked at the last sample
  const void *range_vessel_ = nullptr;            // whose range last_range_ is
  const void *glow_vessel_ = nullptr;
  unsigned long glow_changes_ = 0;
  size_t glow_count_ = 0;
  std::vector<const sim::ParticleStream *> glow_streams_;
};

}  // namespace runner
