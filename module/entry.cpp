// The module's exported entry points, and the construction and destruction of a capsule.
#include <new>

#include "module/kq2_capsule.h"

HFONT hud_font = nullptr;

DLLCLBK void InitModule(HINSTANCE /*hModule*/) {
  hud_font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
}

DLLCLBK void ExitModule(HINSTANCE /*hModule*/) {
  DeleteObject(hud_font);
  hud_font = nullptr;
}

DLLCLBK VESSEL *ovcInit(OBJHANDLE hvessel, int flightmodel) {
  return new (std::nothrow) kq2_capsule(hvessel, flightmodel);
}

DLLCLBK void ovcExit(VESSEL *vessel) {
  // VESSEL has no virtual destructor: the object must be deleted as what it is.
  delete static_cast<kq2_capsule *>(vessel);
}

DLLCLBK char *ModuleDate() {
  static char date[] = "Jul 17 2020";
  return date;
}

// Every field gets its value in clbkSetClassCaps; only what the destructor releases is cleared here, so that a
// capsule destroyed before it was configured releases nothing.
kq2_capsule::kq2_capsule(OBJHANDLE hvessel, int fmodel)
    : VESSEL3(hvessel, fmodel),
      tex_capsule_char(nullptr),
      tex_hs_char(nullptr),
      tex_capsule_soot(nullptr),
      tex_hs_soot(nullptr),
      tex_trunk_soot(nullptr),
      tex_panel_d(nullptr),
      tex_panel_n(nullptr),
      tex_vc_d(nullptr),
      tex_vc_n(nullptr),
      ring_trans(),
      mech_trans(),
      panel_trans() {}

namespace {

// The SDK's transform classes have no virtual destructor, so each is deleted as its own, exact type; that is
// sound, and the compiler's warning about polymorphic deletion does not apply.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
#endif
void DeleteTransform(MGROUP_TRANSFORM *t) {
  if (!t) return;
  switch (t->Type()) {
    case MGROUP_TRANSFORM::ROTATE:
      delete static_cast<MGROUP_ROTATE *>(t);
      break;
    case MGROUP_TRANSFORM::TRANSLATE:
      delete static_cast<MGROUP_TRANSLATE *>(t);
      break;
    case MGROUP_TRANSFORM::SCALE:
      delete static_cast<MGROUP_SCALE *>(t);
      break;
    case MGROUP_TRANSFORM::NULLTRANSFORM:
      delete t;
      break;
  }
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

}  // namespace

kq2_capsule::~kq2_capsule() {
  for (MGROUP_TRANSFORM *t : ring_trans) DeleteTransform(t);
  for (MGROUP_TRANSFORM *t : mech_trans) DeleteTransform(t);
  for (MGROUP_TRANSFORM *t : panel_trans) DeleteTransform(t);
  for (SURFHANDLE *tex : TextureSlots()) {
    if (*tex) oapiReleaseTexture(*tex);
  }
}
