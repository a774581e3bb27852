// The World's frame: one fixed step of every vessel, in the order the simulator runs it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "sim/script/mission_script.h"
#include "sim/vessel/vessel.h"
#include "sim/world/flight_engine.h"
#include "sim/world/world.h"

namespace sim {

// The real simulator's frame as a vessel module sees it (docs/simulator-core.md, "The step"): every module's
// clbkPreStep with the time and date at the step's start; the step's physics on the state those callbacks left;
// every clbkPostStep with the time after the step, while the pose queries still give the state before it; the
// plugins' post-step (a slice of the mission script); then the host's own end of frame, where ports capture,
// vessels touch down, and deletions asked for during the frame are carried out. Vessels created during a frame
// get their callbacks from the next one; vessels deleted during it get none after that and go at its end. The
// lists of a frame keep their storage from frame to frame.
void World::Step() {
  StepLists &l = step_lists_;
  const double simt1 = static_cast<double>(frames_ + 1) * dt_;  // [s] frames × dt: the clock never drifts
  // The keys the pilot holds, read between the last frame and this one.
  if (keys_held_ > 0) {
    // A module may reset a key in the state it is handed; that holds for this frame only.
    char frame_keys[256];
    std::copy(std::begin(held_keys_), std::end(held_keys_), frame_keys);
    if (::Vessel *v = Find(focus_)) v->DirectKeys(frame_keys, dt_);
  }
  Snapshot(l.called);
  CallPreStep(l.called, simt_, Mjd());
  Moving(l.moving);
  FlightEngine::Forces(l.moving, simt_, dt_);      // thrust and aerodynamics from the state at the step's start
  FlightEngine::Integrate(l.moving, simt1, dt_);   // pose queries give the state before the step from here
  simt_ = simt1;
  CallPostStep(l.called, simt_, Mjd());
  FlightEngine::EndPostStep(l.moving);             // ... to here
  if (script_) script_->Slice();                   // the plugins' post-step
  Snapshot(l.after);
  FlightEngine::PostUpdate(l.after, simt_, dt_);   // docking capture, then the landed test
  SettleVessels(l.called);                         // level overrides cleared, attached children placed
  ProcessRedrawRequests();                         // the virtual cockpit's areas redrawn as asked during the frame
  DrawFrameHud();
  ExecuteDeletions();
  ++frames_;
  CheckFinite();
}

// A sum of the state's numbers is finite only when each of them is: one addition per number, no branch.
void World::CheckFinite() {
  if (!not_finite_.empty()) return;
  for (const auto &v : vessels_) {
    const FlightState &s = v->State();
    const double pos = s.rpos.x + s.rpos.y + s.rpos.z, vel = s.rvel.x + s.rvel.y + s.rvel.z;
    const double turn = s.omega.x + s.omega.y + s.omega.z;
    double rot = 0;
    for (double r : s.R.data) rot += r;
    if (std::isfinite(pos + vel + turn + rot)) continue;
    const char *what = !std::isfinite(pos)    ? "its position"
                       : !std::isfinite(vel)  ? "its velocity"
                       : !std::isfinite(turn) ? "its turn rate"
                                              : "its attitude";
    char when[48];
    std::snprintf(when, sizeof when, "%.2f", simt_);
    not_finite_ = "the state of vessel " + v->Name() + " is no number at T+" + when + " s (" + what + ")";
    Log("kq2sim: " + not_finite_);
    return;
  }
}

void World::Snapshot(std::vector<::Vessel *> &out) const {
  out.clear();
  for (const auto &v : vessels_) {
    if (!v->DeleteRequested()) out.push_back(v.get());
  }
}

// Every vessel there is moves: one made in the pre-step (a jettisoned part) from where it was put, so that it
// stays where its creator placed it relative to itself, and one that goes at the end of this frame, so that the
// vessels it carries or is docked to are not held back in its last step.
void World::Moving(std::vector<::Vessel *> &out) const {
  out.clear();
  for (const auto &v : vessels_) out.push_back(v.get());
}

void World::CallPreStep(const std::vector<::Vessel *> &vessels, double simt, double mjd) {
  for (::Vessel *v : vessels) {
    if (v->DeleteRequested()) continue;
    if (VESSEL2 *v2 = v->Interface2()) v2->clbkPreStep(simt, dt_, mjd);
  }
}

void World::CallPostStep(const std::vector<::Vessel *> &vessels, double simt, double mjd) {
  for (::Vessel *v : vessels) {
    if (v->DeleteRequested()) continue;
    if (VESSEL2 *v2 = v->Interface2()) v2->clbkPostStep(simt, dt_, mjd);
  }
}

void World::SettleVessels(const std::vector<::Vessel *> &vessels) {
  for (::Vessel *v : vessels) {
    v->ClearLevelOverrides();
    if (!v->ParentAttachment()) v->PlaceChildren();
  }
}

}  // namespace sim
