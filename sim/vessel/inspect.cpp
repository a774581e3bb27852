/*
 * Copies a light emitter's state into a plain LightView, using the SDK's getters where they are
 * called and member pointers for the protected fields.
 */
#include "sim/vessel/inspect.h"

namespace sim {

namespace {

// Pointers to the protected members, taken inside derived classes, may be applied to any emitter.
struct EmitterFields : LightEmitter {
  // Named through the derived struct, the member passes the access check, yet the pointer's type
  // belongs to LightEmitter, where it is declared. No EmitterFields object is ever needed.
  static constexpr auto visibility_ = &EmitterFields::visibility;
  static constexpr auto active_ = &EmitterFields::active;
  static constexpr auto diff_ = &EmitterFields::col_diff;
  static constexpr auto spec_ = &EmitterFields::col_spec;
  static constexpr auto ambi_ = &EmitterFields::col_ambi;
  static constexpr auto pos_ = &EmitterFields::pos;
  static constexpr auto dir_ = &EmitterFields::dir;
};

}  // namespace

LightView Inspect(const LightEmitter &light) {
  LightView v;
  v.type = light.GetType();
  v.visibility = light.*EmitterFields::visibility_;
  v.object = light.GetObjectHandle();
  v.active = light.*EmitterFields::active_;
  v.diffuse = light.*EmitterFields::diff_;
  v.specular = light.*EmitterFields::spec_;
  v.ambient = light.*EmitterFields::ambi_;
  v.intensity = light.GetIntensity();
  // The emitter holds pointers to its position and direction; both must be set, and the view keeps
  // the values of this moment.
  v.position = *(light.*EmitterFields::pos_);
  v.direction = *(light.*EmitterFields::dir_);
  // The type decides which downcast is valid; other lights keep the zero defaults.
  if (v.type == LightEmitter::LT_POINT || v.type == LightEmitter::LT_SPOT) {
    const auto &point = static_cast<const PointLight &>(light);
    v.range = point.GetRange();
    for (int i = 0; i < 3; ++i) v.attenuation[i] = point.GetAttenuation()[i];
  }
  if (v.type == LightEmitter::LT_SPOT) {
    const auto &spot = static_cast<const SpotLight &>(light);
    v.umbra = spot.GetUmbra();
    v.penumbra = spot.GetPenumbra();
  }
  return v;
}

}  // namespace sim
