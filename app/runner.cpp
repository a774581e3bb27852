#include "runner.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Orbitersdk.h"
#include "sim/world.h"

namespace runner {

namespace {

std::string Stamp(double t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "[%9.2f s] ", t);
  return buf;
}

void PrintSummary(std::ostream &out, sim::World &world) {
  out << Stamp(world.SimTime()) << "end of run, " << world.Vessels().size() << " vessel(s)\n";
  for (OBJHANDLE h : world.Vessels()) {
    VESSEL *v = oapiGetVesselInterface(h);
    VESSELSTATUS vs;
    v->GetStatus(vs);
    char line[256];
    std::snprintf(line, sizeof line, "  %-16s mass %9.1f kg  altitude %12.1f m  speed %9.2f m/s\n", v->GetName(),
                  v->GetMass(), v->GetAltitude(), length(vs.rvel));
    out << line;
  }
}

}  // namespace

int Fly(const Options &options, std::ostream &out) {
  sim::WorldConfig config;
  config.root = options.root;
  config.dt = options.fixedstep;
  config.graphics_client = options.graphics_client;
  config.sound_addon = options.sound;
  sim::World world(config);

  const auto scenario = ResolveScenario(options);
  out << "Flying " << scenario.string() << " for " << options.maxsimtime << " s at steps of " << options.fixedstep
      << " s\n";
  world.LoadScenario(scenario);

  size_t reported = 0;
  auto report_events = [&] {
    const auto &events = world.Events();
    for (; reported < events.size(); ++reported) {
      out << Stamp(events[reported].t) << events[reported].kind << ": " << events[reported].text << "\n";
    }
  };
  report_events();
  // Whole steps only: the last one may end past maxsimtime by less than a step.
  const long steps = std::lround(std::ceil(options.maxsimtime / options.fixedstep - 1e-9));
  for (long i = 0; i < steps; ++i) {
    world.Step();
    report_events();
  }
  PrintSummary(out, world);
  return 0;
}

}  // namespace runner
