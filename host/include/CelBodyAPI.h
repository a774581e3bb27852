// Part of the SDK umbrella header. Nothing in it is used by the vessel module,
// so the stand-in declares nothing here.
#pragma once

#include "OrbiterAPI.h"
