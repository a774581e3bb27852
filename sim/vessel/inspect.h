// Inspection of what the SDK keeps behind protected members: a light emitter's whole state.
// Everything else a vessel holds is read from the Vessel's own records (sim/vessel/vessel.h).
#pragma once

#include <OrbiterAPI.h>

namespace sim {

struct LightView {
  LightEmitter::TYPE type;
  LightEmitter::VISIBILITY visibility;
  OBJHANDLE object;  // the vessel it is attached to
  bool active;
  COLOUR4 diffuse, specular, ambient;
  double intensity;
  VECTOR3 position;  // [m] vessel frame, read through its reference
  VECTOR3 direction;
  double range = 0;  // [m], point and spot lights
  double attenuation[3] = {0, 0, 0};
  double umbra = 0, penumbra = 0;  // [rad], spot lights
};

LightView Inspect(const LightEmitter &light);

}  // namespace sim
