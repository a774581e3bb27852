#include "flight_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "coastlines.h"
#include "sim/platform/platform.h"
#include "sim/vessel/surface.h"
#include "sim/vessel/vessel.h"
#include "sim/visual/mesh.h"
#include "sim/world/world.h"
#include "text.h"

namespace runner {

namespace {

constexpr double kG0 = 9.80665;       // [m/s^2]
constexpr double kAirborneFirst = 1;  // [s] a touchdown counts only after this long off the ground
constexpr size_t kKeptSamples = 100000;

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

double Propellant(const ::Vessel &v) {
  double m = 0;
  for (const sim::Tank *tank : v.Tanks().Live()) m += tank->mass;
  return m;
}

// The port that is joined, or the first one.
const sim::DockPort *Port(const ::Vessel &v) {
  for (const sim::DockPort *p : v.Docks().Live()) {
    if (p->mate) return p;
  }
  return v.Docks().Count() ? v.Docks().At(0) : nullptr;
}

}  // namespace

FlightRecord::FlightRecord(sim::World &world) : world_(world) {}

std::optional<double> FlightRecord::Value(std::string_view name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void FlightRecord::Resume(double flown, const std::vector<std::pair<std::string, double>> &figures,
                          const std::optional<std::pair<double, double>> &start) {
  flown_before_ = flown;
  mission_start_ = start;
  for (const auto &[name, value] : figures) Put(name, value);
}

double FlightRecord::MissionTime() const { return flown_before_ + world_.SimTime(); }

void FlightRecord::Add(const std::string &text, bool chart) { marks_.push_back({world_.SimTime(), text, chart}); }
void FlightRecord::Set(std::string_view figure, double value) {
  if (values_.find(figure) == values_.end()) values_.emplace(figure, value);
}
void FlightRecord::Peak(std::string_view figure, double value) {
  auto it = values_.find(figure);
  if (it == values_.end()) {
    values_.emplace(figure, value);
  } else {
    it->second = std::max(it->second, value);
  }
}
void FlightRecord::Put(std::string_view figure, double value) {
  auto it = values_.find(figure);
  if (it == values_.end()) {
    values_.emplace(figure, value);
  } else {
    it->second = value;
  }
}
// The figures of every frame keep where they live in the map (its nodes stay put) after their first value.
void FlightRecord::Peak(double *&slot, std::string_view figure, double value) {
  if (slot) {
    *slot = std::max(*slot, value);
    return;
  }
  Peak(figure, value);
  slot = &values_.find(figure)->second;
}
void FlightRecord::Put(double *&slot, std::string_view figure, double value) {
  if (slot) {
    *slot = value;
    return;
  }
  Put(figure, value);
  slot = &values_.find(figure)->second;
}

void FlightRecord::Observe() {
  ::Vessel *focus = world_.Find(world_.Focus());
  const bool first = !observed_;
  observed_ = true;
  if (first) load_time_ = world_.SimTime();
  redocked_.clear();
  Timeline(focus, first);
  if (first && focus) {
    started_on_ground_ = focus->Landed() || focus->GroundContact() || focus->ParentAttachment();
  }
  world_.Vessels(vessels_);
  observed_now_.clear();
  for (OBJHANDLE h : vessels_) {
    ::Vessel &v = *world_.Find(h);
    auto [it, added] = seen_.emplace(h, Seen{});
    Seen &s = it->second;
    observed_now_.emplace_back(&v, &s);
    if (added) {
      // A part made on the ground, a canopy cut at touchdown, never comes down.
      s.born_on_ground = !first && (v.GroundContact() || v.Interface()->GetAltitude(ALTMODE_GROUND) < v.GetSize());
      s.rpos = v.State().rpos;
      s.rvel = v.State().rvel;
      s.gravity = Gravity(s.rpos);
      // A dock the scenario was loaded with is no capture: the pair came docked.
      if (first && v.Docked()) {
        s.docked = true;
        const sim::DockPort *port = Port(v);
        s.port_z = port ? port->pos.z : 0;
        s.hard_dock_draw = 0;
      }
    }
    Ground(v, s, &v == focus);
    Docks(v, s, std::find(redocked_.begin(), redocked_.end(), v.Name()) != redocked_.end());
  }
  if (focus) {
    Seen &s = seen_[focus->Handle()];
    Canopy(*focus);
    Sample m = Measure(*focus, s);
    if (first || focus != focus_) m.g_load = 0;  // no step of this vessel to measure yet
    focus_ = focus;
    if (first) {
      start_lat_ = m.latitude;
      start_lng_ = m.longitude;
      origin_ = mission_start_.value_or(std::pair(start_lat_, start_lng_));
      start_sin_ = std::sin(origin_.first * RAD);
      start_cos_ = std::cos(origin_.first * RAD);
    }
    // Ports joined or parted move the vessels at once: no felt acceleration to speak of in such a step.
    if (!s.touched && s.airborne_since >= 0 && redocked_.empty())
      Peak(slots_.peak_deceleration, "peak_deceleration", m.g_load);
    Peak(slots_.peak_dynamic_pressure, "peak_dynamic_pressure", m.dynamic_pressure);
    Peak(slots_.peak_heating, "peak_heating", m.heating);
    if (!first) Peak(slots_.apogee, "apogee", m.altitude);
    if (!s.touched) {
      const double c = start_sin_ * std::sin(m.latitude * RAD) +
                       start_cos_ * std::cos(m.latitude * RAD) * std::cos((m.longitude - origin_.second) * RAD);
      Put(slots_.pad_distance, "pad_distance", world_.EarthBody().radius * std::acos(std::clamp(c, -1.0, 1.0)));
    }
    Put(slots_.flight_time, "flight_time", MissionTime());
    last_ = m;
    Keep(m);
  }
  for (auto [v, s] : observed_now_) {
    s->rpos = v->State().rpos;
    s->rvel = v->State().rvel;
  }
  // A handle of a vessel that is gone may come back for a new one. Every vessel of the World is among those
  // seen: there are more only when some are gone.
  if (seen_.size() > vessels_.size()) {
    std::erase_if(seen_, [this](const auto &entry) { return !world_.Find(entry.first); });
  }
}

// Every step's sample while they are few; past kKeptSamples every second one of those kept is let go and half
// as many are kept from then on, so that a long flight keeps its whole course in bounded memory.
void FlightRecord::Keep(const Sample &m) {
  if (!keep_samples_) return;
  if (step_++ % stride_ != 0) return;
  samples_.push_back(m);
  if (samples_.size() < kKeptSamples) return;
  size_t j = 0;
  for (size_t i = 0; i < samples_.size(); i += 2) samples_[j++] = samples_[i];
  samples_.resize(j);
  stride_ *= 2;
}

void FlightRecord::Timeline(::Vessel *focus, bool start) {
  const auto &events = world_.Events();
  for (; events_seen_ < events.size(); ++events_seen_) {
    const sim::Event &e = events[events_seen_];
    if (e.kind == "created" && !start) {
      const size_t open = e.text.rfind(" (");
      if (open != std::string::npos) Created(e.text.substr(0, open), e.text.substr(open + 2, e.text.size() - open - 3));
    } else if (e.kind == "deleted") {
      Add(e.text + " is gone", false);
    } else if (e.kind == "mesh") {
      const size_t of = e.text.find(" of "), last = e.text.rfind(' ');
      if (of != std::string::npos && last > of) {
        // The capsule puts a loaded state's chute meshes right in its first step: still where the flight stood.
        const bool loaded = start || e.t <= load_time_;
        Mesh(e.text.substr(0, of), e.text.substr(of + 4, last - of - 4), e.text.substr(last + 1), focus, loaded);
      }
    } else if (e.kind == "dock" || e.kind == "undock") {
      // "A:0 - B:1": both vessels' ports changed in this step.
      for (const std::string &side : {e.text.substr(0, e.text.find(" - ")), e.text.substr(e.text.find(" - ") + 3)}) {
        redocked_.push_back(side.substr(0, side.rfind(':')));
      }
    } else if (e.kind == "sound") {
      const size_t file = e.text.find("file=");
      if (file != std::string::npos && e.text.rfind("play", 0) == 0) {  // not a stop or a replacement
        std::string name = e.text.substr(file + 5, e.text.find(' ', file) - file - 5);
        name = name.substr(name.find_last_of("\\/") + 1);
        sounds_.push_back(name);
        Add("sound " + name, false);
      }
    } else if (e.kind == "key") {
      Add("key " + e.text + " from the script", false);
    } else if (e.kind == "print") {
      Add("script: " + e.text, false);
    } else if (e.kind == "annotation") {
      Add("on screen: " + e.text, false);
    } else if (e.kind == "script") {
      Add("script stopped: " + e.text, false);
    } else if (e.kind == "detach" && !start) {
      Add(e.text.substr(0, e.text.find(" (")).replace(e.text.find(" from "), 6, " released from "), true);
    } else if (e.kind == "attach" && !start) {
      Add(e.text.substr(0, e.text.find(" (")).replace(e.text.find(" to "), 4, " attached to "), false);
    } else if (e.kind == "focus" && !start) {
      Add("focus on " + e.text, false);
    } else if (e.kind == "inputbox") {
      Add("input box: " + e.text, false);
    }
  }
}

void FlightRecord::Created(const std::string &name, const std::string &cls) {
  ::Vessel *focus = world_.Find(world_.Focus());
  const bool ours = focus && name.rfind(focus->Name() + "_", 0) == 0;
  const double altitude = focus ? focus->Interface()->GetAltitude(ALTMODE_GROUND) : 0;
  if (ours && (cls == "KQ2/kq2_trunk" || cls == "KQ2/kq2_trunk_sd")) {
    Add("trunk jettisoned at " + Grouped(altitude) + " m");
    Set("trunk_jettison_altitude", altitude);
  } else if (ours && cls == "KQ2/kq2_drogue") {
    drogue_ = kDrogueReleased;
    Add("drogue cut loose at " + Grouped(altitude) + " m");
  } else if (ours && cls == "KQ2/kq2_chutes") {
    mains_ = kMainsReleased;
    Add("mains cut loose", false);
  } else {
    Add(name + " (" + cls + ") created", false);
  }
}

void FlightRecord::Mesh(const std::string &mesh, const std::string &vessel, const std::string &what, ::Vessel *focus,
                        bool loaded) {
  if (!focus || vessel != focus->Name() || what == "shown") return;
  // A scenario saved with the chutes out loads with their covers gone: where the flight stands, not news.
  if (loaded) {
    if (EndsWith(mesh, "KQ2_Drogue_Cover") && drogue_ == kDrogueStowed) drogue_ = kDrogueOut;
    if (EndsWith(mesh, "KQ2_Mains_Cover") && mains_ == kMainsStowed) {
      mains_ = kMainsOut;
      canopy_loaded_ = true;
    }
    return;
  }
  VECTOR3 air;
  focus->GetAirspeedVector(FRAME_LOCAL, air);
  const double altitude = focus->Interface()->GetAltitude(ALTMODE_GROUND), speed = length(air);
  // The covers go as the canopies come out; the other parts that go are told by the vessels they become.
  if (EndsWith(mesh, "KQ2_Drogue_Cover") && drogue_ == kDrogueStowed) {
    drogue_ = kDrogueOut;
    Add("drogue out at " + Grouped(altitude) + " m, " + Grouped(speed) + " m/s");
    Set("drogue_altitude", altitude);
    Set("drogue_speed", speed);
  } else if (EndsWith(mesh, "KQ2_Mains_Cover") && mains_ == kMainsStowed) {
    mains_ = kMainsOut;
    Add("mains out at " + Grouped(altitude) + " m, " + Grouped(speed) + " m/s");
    Set("mains_altitude", altitude);
    Set("mains_speed", speed);
  }
}

// The canopies are full once the area of the lifting and dragging surfaces stops growing.
void FlightRecord::Canopy(::Vessel &focus) {
  if (mains_ != kMainsOut) return;
  double area = 0;
  for (const sim::Airfoil *a : focus.Airfoils().Live()) area += a->S;
  if (canopy_area_ >= 0 && area == canopy_area_ && area > 0) {
    mains_ = kMainsInflated;
    // Full already in the loaded scenario: nothing to tell.
    if (!canopy_loaded_) Add("mains inflated at " + Grouped(focus.Interface()->GetAltitude(ALTMODE_GROUND)) + " m");
  } else if (canopy_area_ >= 0) {
    canopy_loaded_ = false;  // still inflating: its end is news
  }
  canopy_area_ = area;
}

void FlightRecord::Ground(::Vessel &v, Seen &s, bool focus) {
  const double now = world_.SimTime();
  // The touchdown is the step in which contact is first flagged: a step that meets the ground is redone in
  // contact, its descent slowed to what the step allows, and may end with the vessel still above the ground.
  // The speed told is the one it came down with, that of the step before.
  if (!v.GroundContact() && !v.MetGroundInLastStep() && !v.Landed()) {
    if (s.airborne_since < 0) s.airborne_since = now;
    return;
  }
  // A vessel made on the ground, or one that only just left it, has not come down.
  if (!s.touched && !s.born_on_ground && s.airborne_since >= 0 && now - s.airborne_since >= kAirborneFirst) {
    s.touched = true;
    sim::FlightState before = v.State();
    before.rpos = s.rpos;
    before.rvel = s.rvel;
    const VECTOR3 air = sim::SurfaceData(before, now - world_.Dt()).airspeed.horizon;
    const double down = -air.y, along = std::hypot(air.x, air.z);
    if (focus) {
      const sim::phys::Geo geo = sim::SurfaceData(v.State(), now).geo;
      Add(Format("touchdown at %.2f m/s, %.2f m/s along the ground, at ", down, along) +
          Place(geo.lat * DEG, geo.lng * DEG));
      Set("touchdown_speed", down);
      Set("touchdown_latitude", geo.lat * DEG);
      Set("touchdown_longitude", geo.lng * DEG);
      static const std::shared_ptr<const Coastlines> shores = Coastlines::Load();
      if (shores) Set("touchdown_on_land", shores->OnLand(geo.lat * DEG, geo.lng * DEG) ? 1 : 0);
    } else {
      Add(v.Name() + Format(" comes down at %.1f m/s", down), false);
    }
  }
  if (s.touched && !s.landed && v.Landed()) {
    s.landed = true;
    Add(v.Name() + " at rest", false);
  }
}

void FlightRecord::Docks(::Vessel &v, Seen &s, bool redocked) {
  const bool docked = v.Docked();
  if (!docked && !s.docked) return;  // neither then nor now: nothing to tell, no port to look at
  const bool focus = v.Handle() == world_.Focus();
  const sim::DockPort *port = Port(v);
  if (!s.docked && docked) {
    ::Vessel *mate = port ? port->mate : nullptr;
    if (focus && mate) {
      const double speed = length(s.rvel - seen_[mate->Handle()].rvel);
      Add("capture: " + v.Name() + " docks with " + mate->Name() + Format(" at %.3f m/s", speed));
      Set("capture_time", MissionTime());
      Set("capture_speed", speed);
    }
    s.port_z = port ? port->pos.z : 0;
    s.hard_dock_draw = 0.01;
    s.redocks = 0;
  } else if (s.docked && docked && redocked) {
    ++s.redocks;
  } else if (s.docked && docked && s.redocks > 0) {
    // The ring has stopped: the ports were joined again at where it came to rest.
    const double drawn = s.port_z - (port ? port->pos.z : 0);
    if (focus && drawn > s.hard_dock_draw) {
      Add(Format("hard dock: the ring drew the vessels %.2f m together", drawn));
      Set("hard_dock_time", MissionTime());
      s.hard_dock_draw = 0.01;
    } else if (focus) {
      Add(Format("ports joined %.2f m further out", -drawn), false);
    }
    s.port_z = port ? port->pos.z : 0;
    s.redocks = 0;
  } else if (s.docked && !docked && focus) {
    Add("undocked");
    Set("undock_time", MissionTime());
  }
  s.docked = docked;
}

VECTOR3 FlightRecord::Gravity(const VECTOR3 &r) const {
  const double gm = GGRAV * world_.EarthBody().mass;
  return r * (-gm / std::pow(length(r), 3));
}

// The reentry glow is the stream drawn with the reentry texture. Which streams those are is looked up again
// only when the vessel's streams change, not every frame.
const std::vector<const sim::ParticleStream *> &FlightRecord::GlowStreams(const ::Vessel &v) {
  const auto &streams = v.Streams();
  if (&v != glow_vessel_ || streams.Changes() != glow_changes_ || streams.Count() != glow_count_) {
    glow_vessel_ = &v;
    glow_changes_ = streams.Changes();
    glow_count_ = streams.Count();
    glow_streams_.clear();
    sim::MeshStore &store = world_.platform().meshes();
    for (const sim::ParticleStream *ps : streams.Live()) {
      const sim::Texture *tex = store.FindTexture(ps->spec.tex);
      if (tex && EndsWith(tex->name, "reentry_contrail")) glow_streams_.push_back(ps);
    }
  }
  return glow_streams_;
}

Sample FlightRecord::Measure(::Vessel &v, Seen &s) {
  const double now = world_.SimTime();
  // What the step left for the present state: no second surface query.
  const sim::phys::FlightData &fd = v.SurfaceNow(now);
  Sample m{};
  m.t = now;
  m.altitude = v.Interface()->GetAltitude(ALTMODE_GROUND);
  m.vertical_speed = fd.airspeed.horizon.y;
  m.airspeed = length(fd.airspeed.global);
  m.mach = fd.mach;
  m.dynamic_pressure = fd.dynamic_pressure;
  m.aoa = fd.aoa * DEG;
  m.density = fd.atm.density;
  m.mass = v.GetMass();
  m.propellant = Propellant(v);
  m.latitude = fd.geo.lat * DEG;
  m.longitude = fd.geo.lng * DEG;
  // Felt acceleration: the change of velocity over the step less gravity, taken at both ends of the step.
  const VECTOR3 gravity = Gravity(v.State().rpos);
  const VECTOR3 accel = (v.State().rvel - s.rvel) * (1.0 / world_.Dt()) - (s.gravity + gravity) * 0.5;
  m.g_load = length(accel) / kG0;
  // The start of the next step: only the focus vessel's felt acceleration is measured.
  s.gravity = gravity;
  for (const sim::ParticleStream *ps : GlowStreams(v)) m.heating = std::max(m.heating, ps->Level());
  m.drogue = drogue_;
  m.mains = mains_;
  // The range to a docking target is drawn, not told: measured only for a flight whose course is kept.
  if (keep_samples_) {
    Target(v, m);
  } else {
    m.range = m.closing = m.ring = NAN;
  }
  return m;
}

void FlightRecord::Target(::Vessel &focus, Sample &m) {
  m.range = m.closing = m.ring = NAN;
  const sim::DockPort *own = focus.Docks().At(0);
  if (!own) return;
  if (&focus != range_vessel_) {
    range_vessel_ = &focus;
    port_start_z_ = own->pos.z;
    last_range_ = NAN;
  }
  m.ring = own->pos.z - port_start_z_;
  const auto global = [](const ::Vessel &v, const sim::DockPort &p) {
    return v.State().rpos + mul(v.State().R, p.pos);
  };
  const VECTOR3 at = global(focus, *own);
  double best = INFINITY;
  for (OBJHANDLE h : vessels_) {
    const ::Vessel *v = world_.Find(h);
    if (v == &focus || !v->Docks().Count()) continue;
    for (const sim::DockPort *p : v->Docks().Live()) best = std::min(best, length(global(*v, *p) - at));
  }
  if (!std::isfinite(best)) return;
  m.range = best;
  // Ports joined or parted move the vessels at once: no rate of closing to speak of in that step, unless the pair
  // was docked before it and is after it (a ring drawing them together parts and joins them in every step).
  const bool docked = focus.Docked();
  if (std::isfinite(last_range_) && (redocked_.empty() || (docked && last_docked_)))
    m.closing = (last_range_ - best) / world_.Dt();
  last_range_ = best;
  last_docked_ = docked;
}

}  // namespace runner
