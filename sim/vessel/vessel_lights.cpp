// The SDK's light emitters. A vessel's spotlights are made by AddSpotLight and owned by the vessel.
#include <OrbiterAPI.h>

namespace {

// Shared defaults: the constructors without colour arguments pass white as diffuse and specular
// and black as ambient.
const COLOUR4 kWhite = {1, 1, 1, 1};
const COLOUR4 kBlack = {0, 0, 0, 0};

}  // namespace

LightEmitter::LightEmitter() : LightEmitter(kWhite, kWhite, kBlack) {}

// intens, pos and dir start out pointing at the emitter's own lintens, lpos and ldir, so a read
// through them works before any setter has run. Only addresses are taken here, so the members
// behind them may be initialised later in the list.
LightEmitter::LightEmitter(COLOUR4 diffuse, COLOUR4 specular, COLOUR4 ambient)
    : ltype(LT_NONE),
      visibility(VIS_ALWAYS),
      hRef(nullptr),
      active(true),
      col_diff(diffuse),
      col_spec(specular),
      col_ambi(ambient),
      intens(&lintens),
      lintens(1.0),
      pos(&lpos),
      dir(&ldir),
      lpos(_V(0, 0, 0)),
      ldir(_V(0, 0, 1)) {}

const OBJHANDLE LightEmitter::GetObjectHandle() const { return hRef; }
LightEmitter::TYPE LightEmitter::GetType() const { return ltype; }
void LightEmitter::SetVisibility(VISIBILITY vis) { visibility = vis; }
LightEmitter::VISIBILITY LightEmitter::GetVisibility() const { return visibility; }

// Copies the value and points pos back at the copy, which ends any earlier SetPositionRef.
void LightEmitter::SetPosition(const VECTOR3 &p) {
  lpos = p;
  pos = &lpos;
}

// Keeps the caller's address, so later changes to *p are seen without another call; *p must
// outlive its use here. Null falls back to the last value given to SetPosition.
void LightEmitter::SetPositionRef(const VECTOR3 *p) { pos = p ? p : &lpos; }

void LightEmitter::SetDirection(const VECTOR3 &d) {
  ldir = d;
  dir = &ldir;
}

void LightEmitter::SetDirectionRef(const VECTOR3 *d) { dir = d ? d : &ldir; }

void LightEmitter::SetIntensity(double in) {
  lintens = in;
  intens = &lintens;
}

// Works like SetPositionRef. After SetIntensity(0.5), a reference to a variable holding 0.8 makes
// GetIntensity return 0.8; passing null brings back 0.5.
void LightEmitter::SetIntensityRef(double *pin) { intens = pin ? pin : &lintens; }
double LightEmitter::GetIntensity() const { return *intens; }
void LightEmitter::Activate(bool act) { active = act; }
bool LightEmitter::IsActive() const { return active; }

// Returns the object held before, or null if there was none, so a caller can restore it.
OBJHANDLE LightEmitter::Attach(OBJHANDLE hObj) {
  OBJHANDLE old = hRef;
  hRef = hObj;
  return old;
}

OBJHANDLE LightEmitter::Detach() { return Attach(nullptr); }

PointLight::PointLight(OBJHANDLE hObj, const VECTOR3 &_pos, double _range, double att0, double att1, double att2)
    : PointLight(hObj, _pos, _range, att0, att1, att2, kWhite, kWhite, kBlack) {}

PointLight::PointLight(OBJHANDLE hObj, const VECTOR3 &_pos, double _range, double att0, double att1, double att2,
                       COLOUR4 diffuse, COLOUR4 specular, COLOUR4 ambient)
    : LightEmitter(diffuse, specular, ambient), range(_range), att{att0, att1, att2} {
  // The base constructor has already set LT_NONE, so the type is assigned in the body.
  ltype = LT_POINT;
  Attach(hObj);
  SetPosition(_pos);
}

double PointLight::GetRange() const { return range; }
void PointLight::SetRange(double _range) { range = _range; }
// Points at the light's own three coefficients, so a later SetAttenuation shows through it.
const double *PointLight::GetAttenuation() const { return att; }

void PointLight::SetAttenuation(double att0, double att1, double att2) {
  att[0] = att0;
  att[1] = att1;
  att[2] = att2;
}

SpotLight::SpotLight(OBJHANDLE hObj, const VECTOR3 &_pos, const VECTOR3 &_dir, double _range, double att0, double att1,
                     double att2, double _umbra, double _penumbra)
    : SpotLight(hObj, _pos, _dir, _range, att0, att1, att2, _umbra, _penumbra, kWhite, kWhite, kBlack) {}

SpotLight::SpotLight(OBJHANDLE hObj, const VECTOR3 &_pos, const VECTOR3 &_dir, double _range, double att0, double att1,
                     double att2, double _umbra, double _penumbra, COLOUR4 diffuse, COLOUR4 specular, COLOUR4 ambient)
    : PointLight(hObj, _pos, _range, att0, att1, att2, diffuse, specular, ambient), umbra(_umbra), penumbra(_penumbra) {
  // Replaces the LT_POINT that the PointLight constructor has just set.
  ltype = LT_SPOT;
  SetDirection(_dir);
}

void SpotLight::SetAperture(double _umbra, double _penumbra) {
  umbra = _umbra;
  penumbra = _penumbra;
}

double SpotLight::GetUmbra() const { return umbra; }
double SpotLight::GetPenumbra() const { return penumbra; }
