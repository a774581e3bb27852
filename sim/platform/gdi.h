// The few GDI calls the vessel draws its cockpit labels with, kept as records:
// fonts (with all the arguments they were made with), device contexts lent for a
// surface by oapiGetDC, and every piece of text drawn, per surface.
//
// As in GDI, every DC starts with a stock font selected, black text, opaque
// background and TA_LEFT | TA_TOP alignment, so that a caller can always select
// back what SelectObject returned. Objects are never freed before the Gdi goes:
// a deleted font or a released DC stays recognisable, and using one fails.
#pragma once

#include <OrbiterAPI.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace sim {

class Gdi {
 public:
  using Report = std::function<void(const std::string &kind, const std::string &text)>;

  struct Font {
    int height, width, escapement, orientation, weight;
    DWORD italic, underline, strike_out, charset, out_precision, clip_precision, quality, pitch_and_family;
    std::string face;
    bool stock = false;
    int delete_count = 0;  // DeleteObject calls on this handle, the failed ones included
    bool alive() const { return stock || delete_count == 0; }
  };
  struct Text {
    int dc_serial;  // which GetDC this was drawn under: 1, 2, ... per Gdi
    int x, y;       // [px]
    std::string text;
    COLORREF colour;
    const Font *font;
    UINT align;
    int bk_mode;
  };
  struct Dc {
    SURFHANDLE surface;
    int serial;
    bool released = false;
    const Font *font = nullptr;
    COLORREF text_colour = 0;
    int bk_mode = OPAQUE;
    UINT align = TA_LEFT | TA_TOP;
  };

  explicit Gdi(Report report);
  Gdi(const Gdi &) = delete;
  Gdi &operator=(const Gdi &) = delete;

  // The functions of windows.h, with GDI's results on failure.
  HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                   DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision, DWORD quality,
                   DWORD pitch_and_family, LPCSTR face);
  BOOL DeleteObject(HGDIOBJ h);
  HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
  COLORREF SetTextColor(HDC hdc, COLORREF colour);
  int SetBkMode(HDC hdc, int mode);
  UINT SetTextAlign(HDC hdc, UINT align);
  BOOL TextOut(HDC hdc, int x, int y, LPCSTR str, int count);

  // What the core's oapiGetDC / oapiReleaseDC call. A null surface gets no DC.
  HDC GetDC(SURFHANDLE surface);
  void ReleaseDC(SURFHANDLE surface, HDC hdc);

  // Inspection.
  const Font *FindFont(HGDIOBJ h) const;
  const Dc *FindDc(HDC hdc) const;
  std::vector<const Font *> Fonts() const;       // created by CreateFontA, in order
  std::vector<const Font *> FontsAlive() const;  // of those, the ones not deleted
  const Font *StockFont() const { return stock_.get(); }
  std::vector<Text> TextOn(SURFHANDLE surface) const;      // everything ever drawn on it
  std::vector<Text> LastTextOn(SURFHANDLE surface) const;  // drawn under its most recent DC
  // Drawn on it under the DCs lent after the first `dcs` ones (DcCount() taken before).
  std::vector<Text> TextSince(SURFHANDLE surface, size_t dcs) const;
  size_t DcCount() const { return dcs_.size(); }
  size_t OpenDcCount() const;

 private:
  Dc *LiveDc(const char *fn, HDC hdc);
  Font *KnownFont(HGDIOBJ h) const;
  void Log(const std::string &text) const;

  Report report_;
  std::unique_ptr<Font> stock_;
  std::vector<std::unique_ptr<Font>> fonts_;
  std::unordered_set<const void *> font_set_;
  std::vector<std::unique_ptr<Dc>> dcs_;
  std::unordered_set<const void *> dc_set_;
  std::vector<Text> texts_;
};

}  // namespace sim
