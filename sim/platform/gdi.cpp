/*
 * Hands out fonts and device contexts as handles that are plain pointers to records this object
 * owns, and stores drawn text together with the DC state at that moment. A handle is looked up in
 * a set of known addresses before it is cast, so a foreign one is rejected without being
 * dereferenced. Deleting and releasing only mark a record, which keeps its address from being
 * reused and the stored font pointers valid. Control runs from GetDC through the selection and
 * colour calls to TextOut and ends at ReleaseDC, after which LiveDc refuses the handle.
 */
#include "sim/platform/gdi.h"

namespace sim {

namespace {
// A colour uses only the low 24 bits, so this failure value cannot be mistaken for a previous
// colour such as black (0).
constexpr COLORREF kClrInvalid = 0xFFFFFFFF;
constexpr UINT kGdiError = 0xFFFFFFFF;
}  // namespace

Gdi::Gdi(Report report) : report_(std::move(report)) {
  // Held outside fonts_, so Fonts() does not list it, but entered in font_set_ so that a caller
  // can select it back.
  stock_ = std::make_unique<Font>(Font{-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "System",
                                       true, 0});
  font_set_.insert(stock_.get());
}

void Gdi::Log(const std::string &text) const {
  if (report_) report_("log", text);
}

Gdi::Font *Gdi::KnownFont(HGDIOBJ h) const {
  if (!h || !font_set_.count(h)) return nullptr;
  return static_cast<Font *>(h);
}

const Gdi::Font *Gdi::FindFont(HGDIOBJ h) const { return KnownFont(h); }

const Gdi::Dc *Gdi::FindDc(HDC hdc) const {
  if (!hdc || !dc_set_.count(hdc)) return nullptr;
  return reinterpret_cast<const Dc *>(hdc);
}

Gdi::Dc *Gdi::LiveDc(const char *fn, HDC hdc) {
  if (!hdc) return nullptr;
  // The membership test has to precede the cast, because `released` is read through the pointer.
  // Released DCs stay in the set and so get their own message below.
  if (!dc_set_.count(hdc)) {
    Log(std::string(fn) + ": not a device context");
    return nullptr;
  }
  auto *dc = reinterpret_cast<Dc *>(hdc);
  if (dc->released) {
    Log(std::string(fn) + ": device context used after oapiReleaseDC");
    return nullptr;
  }
  return dc;
}

HFONT Gdi::CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                      DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision, DWORD quality,
                      DWORD pitch_and_family, LPCSTR face) {
  auto font = std::make_unique<Font>(Font{height, width, escapement, orientation, weight, italic, underline, strike_out,
                                          charset, out_precision, clip_precision, quality, pitch_and_family,
                                          face ? face : "", false, 0});
  Font *raw = font.get();
  fonts_.push_back(std::move(font));
  font_set_.insert(raw);
  return reinterpret_cast<HFONT>(raw);
}

BOOL Gdi::DeleteObject(HGDIOBJ h) {
  Font *font = KnownFont(h);
  if (!font) {
    if (h) Log("DeleteObject: not a GDI object handle");
    return FALSE;
  }
  if (font->stock) return TRUE;  // stock objects survive DeleteObject, as in GDI
  ++font->delete_count;
  // The first call leaves the count at 1 and goes on; a second makes it 2 and fails.
  if (font->delete_count > 1) {
    Log("DeleteObject: font \"" + font->face + "\" deleted again");
    return FALSE;
  }
  // A font still selected is deleted all the same: this only logs, and TextOut through that DC
  // keeps recording the font.
  for (const auto &dc : dcs_)
    if (!dc->released && dc->font == font) Log("DeleteObject: font \"" + font->face + "\" is still selected into a DC");
  return TRUE;
}

HGDIOBJ Gdi::SelectObject(HDC hdc, HGDIOBJ h) {
  Dc *dc = LiveDc("SelectObject", hdc);
  if (!dc) return nullptr;
  Font *font = KnownFont(h);
  if (!font || !font->alive()) {
    Log(font ? "SelectObject: font was deleted" : "SelectObject: not a font handle");
    return nullptr;
  }
  const Font *previous = dc->font;
  dc->font = font;
  return const_cast<Font *>(previous);
}

COLORREF Gdi::SetTextColor(HDC hdc, COLORREF colour) {
  Dc *dc = LiveDc("SetTextColor", hdc);
  if (!dc) return kClrInvalid;
  COLORREF previous = dc->text_colour;
  dc->text_colour = colour;
  return previous;
}

int Gdi::SetBkMode(HDC hdc, int mode) {
  Dc *dc = LiveDc("SetBkMode", hdc);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int previous = dc->bk_mode;
  dc->bk_mode = mode;
  return previous;
}

UINT Gdi::SetTextAlign(HDC hdc, UINT align) {
  Dc *dc = LiveDc("SetTextAlign", hdc);
  if (!dc) return kGdiError;
  UINT previous = dc->align;
  dc->align = align;
  return previous;
}

BOOL Gdi::TextOut(HDC hdc, int x, int y, LPCSTR str, int count) {
  Dc *dc = LiveDc("TextOutA", hdc);
  if (!dc || count < 0 || (count > 0 && !str)) return FALSE;
  // The state is copied by value, so a later SetTextColor or SelectObject does not alter text
  // already recorded. With count 3, "ABCDE" is stored as "ABC".
  texts_.push_back({dc->serial, x, y, std::string(str ? str : "", static_cast<size_t>(count)), dc->text_colour,
                    dc->font, dc->align, dc->bk_mode});
  return TRUE;
}

HDC Gdi::GetDC(SURFHANDLE surface) {
  if (!surface) return nullptr;
  auto dc = std::make_unique<Dc>();
  dc->surface = surface;
  // The serial is the index in dcs_ plus one. The text queries look up dcs_[serial - 1], so
  // entries must never be removed or reordered.
  dc->serial = static_cast<int>(dcs_.size()) + 1;
  dc->font = stock_.get();
  Dc *raw = dc.get();
  dcs_.push_back(std::move(dc));
  dc_set_.insert(raw);
  return reinterpret_cast<HDC>(raw);
}

void Gdi::ReleaseDC(SURFHANDLE surface, HDC hdc) {
  Dc *dc = LiveDc("oapiReleaseDC", hdc);
  if (!dc) return;
  // A mismatched surface is only logged; the DC is released anyway.
  if (dc->surface != surface) Log("oapiReleaseDC: device context belongs to another surface");
  dc->released = true;
}

std::vector<const Gdi::Font *> Gdi::Fonts() const {
  std::vector<const Font *> out;
  for (const auto &f : fonts_) out.push_back(f.get());
  return out;
}

std::vector<const Gdi::Font *> Gdi::FontsAlive() const {
  std::vector<const Font *> out;
  for (const auto &f : fonts_)
    if (f->alive()) out.push_back(f.get());
  return out;
}

std::vector<Gdi::Text> Gdi::TextOn(SURFHANDLE surface) const {
  std::vector<Text> out;
  for (const auto &t : texts_)
    if (dcs_[t.dc_serial - 1]->surface == surface) out.push_back(t);
  return out;
}

std::vector<Gdi::Text> Gdi::LastTextOn(SURFHANDLE surface) const {
  // Serials start at 1, so 0 matches no text and a surface that never had a DC gives an empty
  // list.
  int last = 0;
  for (const auto &dc : dcs_)
    if (dc->surface == surface) last = dc->serial;
  std::vector<Text> out;
  for (const auto &t : texts_)
    if (t.dc_serial == last) out.push_back(t);
  return out;
}

std::vector<Gdi::Text> Gdi::TextSince(SURFHANDLE surface, size_t dcs) const {
  std::vector<Text> out;
  // With `dcs` = 2, text from serial 3 onwards qualifies.
  for (const auto &t : texts_)
    if (static_cast<size_t>(t.dc_serial) > dcs && dcs_[t.dc_serial - 1]->surface == surface) out.push_back(t);
  return out;
}

size_t Gdi::OpenDcCount() const {
  size_t n = 0;
  for (const auto &dc : dcs_) n += dc->released ? 0 : 1;
  return n;
}

}  // namespace sim
