// Umbrella header of the simulator SDK, as vessel modules include it.
#pragma once

#include "DrawAPI.h"
#include "OrbiterAPI.h"
#include "ModuleAPI.h"
#include "CelBodyAPI.h"
#include "VesselAPI.h"
#include "MFDAPI.h"
