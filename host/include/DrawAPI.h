// Drawing surface interface the simulator lends to HUD callbacks.
#pragma once

#include "OrbiterAPI.h"

namespace oapi {

// Declared but not defined: the interface only passes pointers to them, so no complete type is
// needed here.
class Font;
class Pen;
class Brush;

// Calls go through the vtable to whichever derived class the caller was lent. Adding, removing or
// reordering a virtual shifts the slots and breaks code built against the other layout.
class OAPIFUNC Sketchpad {
 public:
  Sketchpad(SURFHANDLE s) : surf(s) {}
  virtual ~Sketchpad() {}

  enum TAlign_horizontal { LEFT, CENTER, RIGHT };
  enum TAlign_vertical { TOP, BASELINE, BOTTOM };
  enum BkgMode { BK_TRANSPARENT, BK_OPAQUE };

  // The virtuals are declared in the SDK's vtable order; the defaults do nothing.
  virtual Font *SetFont(Font *font) const { (void)font; return 0; }
  // The const belongs to the signature: an override without it would hide this method instead of
  // replacing it, and a call through the base would end up here.
  virtual Pen *SetPen(Pen *pen) const { (void)pen; return 0; }
  virtual Brush *SetBrush(Brush *brush) const { (void)brush; return 0; }
  virtual void SetTextAlign(TAlign_horizontal tah = LEFT, TAlign_vertical tav = TOP) { (void)tah; (void)tav; }
  virtual DWORD SetTextColor(DWORD col) { (void)col; return 0; }
  virtual DWORD SetBackgroundColor(DWORD col) { (void)col; return 0; }
  virtual void SetBackgroundMode(BkgMode mode) { (void)mode; }
  virtual DWORD GetCharSize() { return 0; }
  virtual DWORD GetTextWidth(const char *str, int len = 0) { (void)str; (void)len; return 0; }
  virtual void SetOrigin(int x, int y) { (void)x; (void)y; }
  // The default writes neither x nor y, so the caller's variables keep what they held before.
  virtual void GetOrigin(int *x, int *y) const { (void)x; (void)y; }
  virtual bool Text(int x, int y, const char *str, int len) { (void)x; (void)y; (void)str; (void)len; return false; }
  virtual bool TextBox(int x1, int y1, int x2, int y2, const char *str, int len) {
    (void)x1; (void)y1; (void)x2; (void)y2; (void)str; (void)len;
    return false;
  }
  virtual void Pixel(int x, int y, DWORD col) { (void)x; (void)y; (void)col; }
  virtual void MoveTo(int x, int y) { (void)x; (void)y; }
  virtual void LineTo(int x, int y) { (void)x; (void)y; }
  virtual void Line(int x0, int y0, int x1, int y1) { (void)x0; (void)y0; (void)x1; (void)y1; }
  virtual void Rectangle(int x0, int y0, int x1, int y1) { (void)x0; (void)y0; (void)x1; (void)y1; }
  virtual void Ellipse(int x0, int y0, int x1, int y1) { (void)x0; (void)y0; (void)x1; (void)y1; }
  // The points are passed untyped, so the compiler cannot check their element type against what
  // the drawing code expects.
  virtual void Polygon(const void *pt, int npt) { (void)pt; (void)npt; }
  virtual void Polyline(const void *pt, int npt) { (void)pt; (void)npt; }
  // Here npt is an array of counts, one for each of the nline figures, not a single count as in
  // Polygon.
  virtual void PolyPolygon(const void *pt, const int *npt, const int nline) { (void)pt; (void)npt; (void)nline; }
  virtual void PolyPolyline(const void *pt, const int *npt, const int nline) { (void)pt; (void)npt; (void)nline; }
  // The default gives no device context, so a caller has to test for 0 before drawing with GDI.
  virtual HDC GetDC() { return 0; }

  SURFHANDLE GetSurface() const { return surf; }

 private:
  SURFHANDLE surf;
};

}  // namespace oapi
