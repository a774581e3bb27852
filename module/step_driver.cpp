// The per-frame driver. The pre-step runs its sub-steps in one fixed order, numbered as they stand in the
// full sequence; the post-step does the bookkeeping that follows a completed frame.
#include "module/kq2_capsule.h"

namespace {

// Above this the air is too thin to matter, and the density is not asked for at all.
const double kDensityCeiling = 76000.0;  // [m]

}  // namespace

void kq2_capsule::clbkPostCreation() {
  ConnectSound();  // 1.
  RestoreDock();   // 2.
  // 3. A scenario that starts with the nose cone open needs the main engines back.
  if (nose_cone_state == MECH_OPEN) OpenMainEngines();
  // 4. Parts that a loaded state says have gone lose their meshes.
  RemoveChuteMeshes();
  RemoveJettisonedMeshes();
  UpdateMass();   // 5.
  RestoreAero();  // 6. The two touch disjoint state: the loaded hull look goes onto the mesh templates.
  RestoreHullTextures();
}

void kq2_capsule::clbkPreStep(double /*simt*/, double simdt, double /*mjd*/) {
  const FlightConditions air = ReadFlightConditions();    // 1.
  if (rcs_reentry_mode == 1) MixReentryRcs();             // 2.
  if (trunk_jettisoned == 1) UpdateReentryAero(air);      // 3.
  if (payload_free_slots == -1) CountFreePayloadSlots();  // 4.
  step_dt = simdt;                                        // 5.
  UpdateAbort();                                          // 6.
  StepCovers(simdt);                                      // 7.
  if (trunk_jettisoned == 0) StepTrunkRelease(simdt);     // 8.
  StepHullTextures();                                     // 9.
  CheckChuteAltitudes(air.altitude);                      // 10.
  StepNoseHatch(simdt);                                   // 11.
  UpdateNoseBeacon();                                     // 11. after the nose hatch has moved
  StepSideHatch(simdt);                                   // 12.
  StepRing(simdt);                                        // 13.
  FollowDockSound();                                      // 14.
  UpdateRingGeometry();                                   // 15.
  UpdateDockPort();                                       // 16.
  StepNoseCone(simdt);                                    // 17.
  HoldMainEngines();                                      // 18.
  UpdateDrogue(air.altitude, simdt);                      // 19.
  UpdateMains(air.altitude, simdt);                       // 20.
  UpdateContrailLevels();                                 // 21.
}

void kq2_capsule::clbkPostStep(double /*simt*/, double simdt, double /*mjd*/) {
  post_step_dt = simdt;                                     // 1.
  if (reentry_level > 0.5 || glow_level > 0) UpdateGlow();  // 2. only while the glow can change
  if (dock_snd_state == 2) dock_snd_state = 0;              // 3. Dock events are silent until the first frame is over.
  first_frame = 0;                                          // 4.
}

kq2_capsule::FlightConditions kq2_capsule::ReadFlightConditions() {
  FlightConditions air;
  air.altitude = GetAltitude(ALTMODE_GROUND);
  air.density = air.altitude < kDensityCeiling ? GetAtmDensity() : 0.0;
  return air;
}
