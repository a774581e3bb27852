// The docking port on the nose, in front of the extendable docking ring.
#include "module/kq2_capsule.h"

namespace {

const VECTOR3 kPortDir = {{0, 0, 1}};  // approach direction
const VECTOR3 kPortRot = {{0, 1, 0}};  // longitudinal alignment

}  // namespace

// Created with the ring retracted; the port follows the ring's travel from then on.
void kq2_capsule::CreateDockingPort() { dock_main = CreateDock(dock_ref_pos, kPortDir, kPortRot); }
