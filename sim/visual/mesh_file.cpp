// The mesh file format (text, as the simulator writes it) and the header of a DDS texture.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "sim/files/files.h"
#include "sim/visual/mesh.h"

namespace fs = std::filesystem;

namespace sim {

namespace {

// The simulator reads mesh lines into a buffer of 256 bytes.
constexpr size_t kMaxLine = 255;
// Triangle indices are 16-bit.
constexpr unsigned long kMaxVertices = 65536;

// The next blank-separated field of `rest`, which moves past it; empty at the end.
std::string_view TakeField(std::string_view &rest) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t i = 0;
  while (i < rest.size() && blank(rest[i])) ++i;
  size_t j = i;
  while (j < rest.size() && !blank(rest[j])) ++j;
  std::string_view field = rest.substr(i, j - i);
  rest.remove_prefix(j);
  return field;
}

// Runs of blanks add nothing, and a blank line gives an empty vector. The views point into the
// caller's text and must not outlive it.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  for (std::string_view f = TakeField(line); !f.empty(); f = TakeField(line)) out.push_back(f);
  return out;
}

// Succeeds only when the whole field is a number: "12" passes, "12x" stops before the end and
// fails, as do an empty field and a value too large for T. from_chars takes no leading plus sign,
// ignores the locale, and for an unsigned T rejects a minus sign.
template <typename T>
bool ParseNumber(std::string_view s, T &out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// from_chars also reads "inf" and "nan"; isfinite keeps them out of positions, normals and
// colours.
bool ParseFloat(std::string_view s, float &out) { return ParseNumber(s, out) && std::isfinite(out); }

// Only `s` is upper-cased, so `prefix` must be given in capitals. This tests a prefix and not a
// whole word: a line "MSHX1 extra" still matches "MSHX1".
bool StartsNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Thrown by LineReader::Fail and caught in ParseMesh, so the functions between them need no error
// returns.
struct Malformed {
  int line;
  std::string message;
};

// The lines of a mesh file, read one after the other; every fault is thrown as
// Malformed with the number of the line it is on.
class LineReader {
 public:
  // Keeps a reference to the text, and the views it hands out point into it, so the string must
  // stay alive and unchanged while the reader and those views are in use.
  explicit LineReader(const std::string &text) : text_(text) {}

  int line() const { return line_; }
  bool AtEnd() const { return pos_ >= text_.size(); }

  // line_ is the number of the line read last, counted from 1, so a check must call Fail before
  // reading on. When the file ends early it names the last line there was, and for an empty file
  // it is 0.
  [[noreturn]] void Fail(std::string message) const { throw Malformed{line_, std::move(message)}; }

  // The next line as it stands; `what()` names what was due when the file ends.
  template <typename What>
  std::string_view NextLine(const What &what) {
    if (AtEnd()) Fail("the file ends before " + what());
    size_t end = text_.find('\n', pos_);
    if (end == std::string::npos) end = text_.size();
    std::string_view line(text_.data() + pos_, end - pos_);
    pos_ = end + 1;
    ++line_;
    // The '\r' of a Windows line ending goes before the length is checked, so 255 characters
    // followed by "\r\n" still pass.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLine) Fail("line longer than " + std::to_string(kMaxLine) + " characters");
    return line;
  }
  std::string_view Next(const std::string &what) {
    return NextLine([&] { return what; });
  }
  // The next line that is not blank, or nothing at the end of the file.
  std::optional<std::string_view> NextContent() {
    while (!AtEnd()) {
      std::string_view line = TrimBlanks(Next("the end"));
      if (!line.empty()) return line;
    }
    return std::nullopt;
  }
  std::string_view NextContent(const std::string &what) {
    if (auto line = NextContent()) return *line;
    Fail("the file ends before " + what);
  }

  // The limit is inclusive: with a max of 65536, "65536" passes and "65537" fails. A negative
  // number fails as "not a count", since it is parsed into an unsigned type.
  unsigned long Count(std::string_view field, const std::string &what, unsigned long max) const {
    unsigned long n = 0;
    if (!ParseNumber(field, n)) Fail(what + ": '" + std::string(field) + "' is not a count");
    if (n > max) Fail(what + " " + std::string(field) + " is more than " + std::to_string(max));
    return n;
  }
  // The numbers of a line, the first N of them into `out`; returns how many there are.
  template <size_t N, typename What>
  size_t Numbers(std::string_view line, float (&out)[N], const What &what) const {
    // Counts on past N without storing, so the caller can tell a line with too many numbers: nine
    // numbers read into v[8] return 9. Elements from the returned count up are left untouched, so
    // the caller must not read them.
    size_t n = 0;
    for (std::string_view f = TakeField(line); !f.empty(); f = TakeField(line), ++n) {
      float v = 0;
      if (!ParseFloat(f, v)) Fail(what() + ": '" + std::string(f) + "' is not a number");
      if (n < N) out[n] = v;
    }
    return n;
  }

 private:
  const std::string &text_;
  size_t pos_ = 0;
  int line_ = 0;
};

// "KEYWORD value": the one value after the keyword.
std::string_view OneValue(const LineReader &r, std::string_view line, const char *keyword) {
  std::vector<std::string_view> f = Fields(line);
  if (f.size() != 2) r.Fail(std::string(keyword) + " takes one value");
  return f[1];
}

// Normals the file leaves out: the area-weighted mean of the faces' normals
// (a triangle's front, with the simulator's clockwise winding, is (b-a)x(c-a)).
void ComputeNormals(MeshGroup &g, const std::vector<bool> &wanted) {
  std::vector<VECTOR3> sum(g.vertices.size(), VECTOR3{{0, 0, 0}});
  auto pos = [&](WORD i) { return _V(g.vertices[i].x, g.vertices[i].y, g.vertices[i].z); };
  for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
    const WORD a = g.indices[t], b = g.indices[t + 1], c = g.indices[t + 2];
    // The cross product is not normalised: its length is twice the triangle's area, which gives
    // the weighting. Right-angled triangles with legs 2 and 3 and with legs 1 and 1 add lengths of
    // 6 and 1.
    const VECTOR3 n = crossp(pos(b) - pos(a), pos(c) - pos(a));
    for (WORD i : {a, b, c}) sum[i] += n;
  }
  for (size_t i = 0; i < g.vertices.size(); ++i) {
    if (!wanted[i]) continue;
    const double len = length(sum[i]);
    // A vertex that no triangle uses, or whose faces cancel out or have no area, has a zero sum;
    // it gets +z instead of a division by zero.
    const VECTOR3 n = len > 0 ? sum[i] / len : _V(0, 0, 1);
    g.vertices[i].nx = static_cast<float>(n.x);
    g.vertices[i].ny = static_cast<float>(n.y);
    g.vertices[i].nz = static_cast<float>(n.z);
  }
}

// One group, from the line after GROUPS or after the previous group's last triangle.
// `material` and `texture` come in as the previous group's and go out as this one's.
std::optional<MeshGroup> ReadGroup(LineReader &r, int number, bool static_mesh, UINT &material, UINT &texture,
                                   std::vector<std::string> &notes) {
  const std::string name = "group " + std::to_string(number);
  MeshGroup g;
  g.is_static = static_mesh;
  bool no_normals = false, flip = false;
  unsigned long nv = 0, nt = 0;
  // Keyword lines may come in any order, and a later one overrides an earlier one, as with STATIC
  // and DYNAMIC. GEOM ends them: from there on lines are read as vertices.
  for (;;) {
    std::string_view line = r.NextContent("the geometry (GEOM) of " + name);
    std::vector<std::string_view> f = Fields(line);
    const std::string_view kw = f[0];
    if (StartsNoCase(kw, "LABEL")) {
      g.label = std::string(TrimBlanks(line.substr(kw.size())));
    } else if (StartsNoCase(kw, "MATERIAL")) {
      material = static_cast<UINT>(r.Count(OneValue(r, line, "MATERIAL"), "MATERIAL", MeshStore::kMaxCount));
    } else if (StartsNoCase(kw, "TEXTURE")) {
      texture = static_cast<UINT>(r.Count(OneValue(r, line, "TEXTURE"), "TEXTURE", MeshStore::kMaxCount));
    } else if (StartsNoCase(kw, "ZBIAS")) {
      if (!ParseNumber(OneValue(r, line, "ZBIAS"), g.zbias))
        r.Fail("ZBIAS: '" + std::string(f[1]) + "' is not a number");
    } else if (StartsNoCase(kw, "TEXWRAP")) {
      const std::string wrap = Lower(std::string(OneValue(r, line, "TEXWRAP")));
      if (wrap != "u" && wrap != "v" && wrap != "uv")
        r.Fail("TEXWRAP takes U, V or UV, not '" + std::string(f[1]) + "'");
      // Bit 0 stands for U and bit 1 for V, so "U" gives 1, "V" 2 and "UV" 3.
      g.texwrap = (wrap.find('u') != std::string::npos ? 1u : 0u) | (wrap.find('v') != std::string::npos ? 2u : 0u);
    } else if (StartsNoCase(kw, "FLAG")) {
      if (!ParseNumber(OneValue(r, line, "FLAG"), g.user_flag))
        r.Fail("FLAG: '" + std::string(f[1]) + "' is not a count");
    } else if (StartsNoCase(kw, "FLIP")) {
      flip = true;
    } else if (StartsNoCase(kw, "STATIC")) {
      g.is_static = true;
    } else if (StartsNoCase(kw, "DYNAMIC")) {
      g.is_static = false;
    } else if (StartsNoCase(kw, "NONORMAL")) {
      no_normals = true;
    } else if (StartsNoCase(kw, "GEOM")) {
      if (f.size() != 3) r.Fail("GEOM takes a vertex count and a triangle count");
      // 65536 vertices have indices 0 to 65535, the whole range of WORD.
      nv = r.Count(f[1], "GEOM vertex count", kMaxVertices);
      nt = r.Count(f[2], "GEOM triangle count", MeshStore::kMaxCount);
      break;
    } else {
      r.Fail("unknown line in " + name + ": '" + std::string(line) + "'");
    }
  }
  g.material = material;
  g.texture = texture;

  std::vector<bool> compute(nv, no_normals);
  const size_t most = no_normals ? 5 : 8;
  for (unsigned long i = 0; i < nv; ++i) {
    auto what = [&] { return "vertex " + std::to_string(i + 1) + " of " + name; };
    float v[8];
    const size_t count = r.Numbers(r.NextLine(what), v, what);
    if (count < 3) r.Fail(what() + ": expected x y z" + (no_normals ? "" : " nx ny nz") + " u v");
    if (count > most) r.Fail(what() + ": more than " + std::to_string(most) + " numbers");
    MeshVertex &out = g.vertices.emplace_back(MeshVertex{v[0], v[1], v[2], 0, 0, 0, 0, 0});
    // The place of u in the line. Without NONORMAL, eight numbers put u at v[6] and v at v[7];
    // with it, five put them at v[3] and v[4]. Coordinates left out stay 0, and the tests on
    // `count` keep unset elements from being read.
    const size_t uv = no_normals ? 3 : 6;
    if (!no_normals && count >= 6) {
      out.nx = v[3], out.ny = v[4], out.nz = v[5];
    } else {
      compute[i] = true;
    }
    if (count > uv) out.u = v[uv];
    if (count > uv + 1) out.v = v[uv + 1];
  }
  for (unsigned long i = 0; i < nt; ++i) {
    auto what = [&] { return "triangle " + std::to_string(i + 1) + " of " + name; };
    std::string_view rest = r.NextLine(what);
    WORD idx[3];
    for (int k = 0; k < 3; ++k) {
      const std::string_view f = TakeField(rest);
      unsigned long n = 0;
      if (f.empty()) r.Fail(what() + ": expected three vertex indices");
      if (!ParseNumber(f, n)) r.Fail(what() + ": '" + std::string(f) + "' is not a vertex index");
      // Must come before the narrowing to WORD. ComputeNormals later indexes the vertices without
      // a check of its own and relies on this one. With nv at 4, the indices 0 to 3 pass.
      if (n >= nv)
        r.Fail(what() + ": vertex index " + std::string(f) + " is past the group's " + std::to_string(nv) +
               " vertices");
      idx[k] = static_cast<WORD>(n);
    }
    if (!TakeField(rest).empty()) r.Fail(what() + ": expected three vertex indices");
    // Swapping two corners reverses the winding. It happens before ComputeNormals runs, so
    // computed normals point out of the flipped front, while normals given in the file stay as
    // written.
    if (flip) std::swap(idx[1], idx[2]);
    g.indices.insert(g.indices.end(), idx, idx + 3);
  }
  // Tested after the group's lines were read, so the reader already stands at the next group.
  // Material and texture are handed on even from a group that is left out.
  if (nv == 0 || nt == 0) {
    notes.push_back(name + " has no triangles and is left out: the groups after it move down by one");
    return std::nullopt;
  }
  // Needs the complete index list, so it cannot be done in the vertex loop.
  if (std::find(compute.begin(), compute.end(), true) != compute.end()) ComputeNormals(g, compute);
  return g;
}

void ReadMaterials(LineReader &r, std::string_view header, Mesh &mesh) {
  const unsigned long m = r.Count(OneValue(r, header, "MATERIALS"), "MATERIALS", MeshStore::kMaxCount);
  std::vector<std::string> names;
  // Exactly m lines are taken: an empty line here is an empty name and is not skipped.
  for (unsigned long i = 0; i < m; ++i)
    names.emplace_back(TrimBlanks(r.Next("the name of material " + std::to_string(i + 1))));
  mesh.material_names = std::make_shared<const std::vector<std::string>>(std::move(names));
  for (unsigned long i = 0; i < m; ++i) {
    const std::string name = "material " + std::to_string(i + 1);
    if (!StartsNoCase(r.NextContent(name), "MATERIAL")) r.Fail("expected 'MATERIAL <name>' to begin " + name);
    COLOUR4 c[4];
    float power = 0;
    const char *const rows[] = {"diffuse", "ambient", "specular", "emissive"};
    for (int k = 0; k < 4; ++k) {
      auto what = [&] { return std::string(rows[k]) + " colour of " + name; };
      float v[5];
      const size_t count = r.Numbers(r.NextLine(what), v, what);
      // Only the specular row (k == 2) may carry a fifth number, the power, which stays 0 when
      // left out. v[4] is read just when five numbers were there.
      const bool ok = count == 4 || (k == 2 && count == 5);
      if (!ok) r.Fail(what() + ": expected r g b a" + (k == 2 ? " and an optional power" : ""));
      c[k] = {v[0], v[1], v[2], v[3]};
      if (count == 5) power = v[4];
    }
    mesh.materials.push_back({c[0], c[1], c[2], c[3], power});
  }
}

void ReadTextures(LineReader &r, std::string_view header, MeshParseResult &result) {
  const unsigned long t = r.Count(OneValue(r, header, "TEXTURES"), "TEXTURES", MeshStore::kMaxCount);
  for (unsigned long i = 0; i < t; ++i) {
    const std::string what = "texture " + std::to_string(i + 1);
    std::vector<std::string_view> f = Fields(r.Next(what));
    if (f.empty() || f.size() > 2) r.Fail(what + ": expected a file name and an optional flag D");
    if (f.size() == 2 && f[1] != "D" && f[1] != "d") r.Fail(what + ": unknown flag '" + std::string(f[1]) + "'");
    MeshParseResult::TextureFile &file = result.texture_files.emplace_back();
    // A name of "0" keeps its entry, with an empty name, so that the textures after it keep their
    // numbers; ReadMesh skips it and leaves its slot null.
    if (f[0] != "0") file.name = std::string(f[0]);
    file.uncompressed = f.size() == 2;
  }
}

}  // namespace

// Returns either a full result or, after a fault, one with just error and error_line set; `mesh`
// holds a value in the first case alone. No texture file is opened here: the names are collected
// and the slots left null for ReadMesh to fill.
MeshParseResult ParseMesh(const std::string &text) {
  MeshParseResult result;
  Mesh mesh;
  LineReader r(text);
  try {
    if (r.AtEnd()) r.Fail("empty file: a mesh begins with MSHX1");
    if (!StartsNoCase(TrimBlanks(r.Next("MSHX1")), "MSHX1")) r.Fail("not a mesh: the first line must begin with MSHX1");
    std::string_view line = r.NextContent("GROUPS");
    bool static_mesh = false;
    if (StartsNoCase(line, "STATICMESH")) {
      static_mesh = true;
      line = r.NextContent("GROUPS");
    }
    if (!StartsNoCase(line, "GROUPS")) r.Fail("expected 'GROUPS <count>', found '" + std::string(line) + "'");
    const unsigned long n = r.Count(OneValue(r, line, "GROUPS"), "GROUPS", MeshStore::kMaxCount);
    std::vector<MeshGroup> groups;
    UINT material = 0, texture = 0;
    for (unsigned long i = 0; i < n; ++i) {
      if (auto g = ReadGroup(r, static_cast<int>(i + 1), static_mesh, material, texture, result.notes))
        groups.push_back(std::move(*g));
    }
    // Both sections are optional but come in this order: a MATERIALS line after TEXTURES ends in
    // the "unexpected line" error.
    std::optional<std::string_view> next = r.NextContent();
    if (next && StartsNoCase(*next, "MATERIALS")) {
      ReadMaterials(r, *next, mesh);
      next = r.NextContent();
    }
    if (next && StartsNoCase(*next, "TEXTURES")) {
      ReadTextures(r, *next, result);
      next = r.NextContent();
    }
    if (next) r.Fail("unexpected line after the mesh: '" + std::string(*next) + "'");
    // An index past the end of its list means the default material or no texture.
    for (MeshGroup &g : groups) {
      // Indices count from 1, with 0 for the default: with two materials, 2 is kept and 3 becomes
      // 0. This has to wait until both lists are read, as they follow the groups in the file.
      if (g.material > mesh.materials.size()) g.material = 0;
      if (g.texture > result.texture_files.size()) g.texture = 0;
    }
    mesh.group_count = static_cast<UINT>(groups.size());
    // Shared and constant, so copying a Mesh copies a pointer and not the vertices. The count
    // above is taken first because this line moves the vector away.
    mesh.groups = std::make_shared<const std::vector<MeshGroup>>(std::move(groups));
    mesh.textures.assign(result.texture_files.size(), nullptr);
  } catch (const Malformed &m) {
    MeshParseResult failed;
    failed.error_line = m.line;
    failed.error = m.message;
    return failed;
  }
  result.mesh = std::move(mesh);
  return result;
}

// Reads only the first 128 bytes, then compares the file's size with what the header calls for;
// the pixels are not loaded. `error` is set on each failure and left alone on success.
std::optional<DdsImage> ReadDdsHeader(const fs::path &file, std::string &error) {
  constexpr size_t kHeader = 128;  // magic, then the 124-byte header
  unsigned char h[kHeader];
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char *>(h), kHeader)) {
    error = in.is_open() ? "shorter than a DDS header (128 bytes)" : "cannot be read";
    return std::nullopt;
  }
  // DDS numbers are little-endian. Putting the bytes together by hand works on any byte order and
  // alignment: 00 02 00 00 becomes 512.
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(h[at]) | static_cast<uint32_t>(h[at + 1]) << 8 |
           static_cast<uint32_t>(h[at + 2]) << 16 | static_cast<uint32_t>(h[at + 3]) << 24;
  };
  auto fail = [&](std::string why) -> std::optional<DdsImage> {
    error = std::move(why);
    return std::nullopt;
  };
  if (std::memcmp(h, "DDS ", 4) != 0) return fail("not a DDS file (no 'DDS ' at its start)");
  if (u32(4) != 124 || u32(76) != 32) return fail("DDS header of the wrong size");
  constexpr uint32_t kMipMapCount = 0x20000, kPfAlpha = 0x1, kPfFourCC = 0x4, kPfRgb = 0x40;
  constexpr uint32_t kMaxEdge = 16384;
  DdsImage image;
  image.height = u32(12);
  image.width = u32(16);
  if (image.width == 0 || image.height == 0) return fail("DDS image without a size");
  if (image.width > kMaxEdge || image.height > kMaxEdge)
    return fail("DDS image larger than " + std::to_string(kMaxEdge) + " pixels");
  // The stored count is used only if its flag is set and it is not 0; otherwise the default of
  // DdsImage stands.
  if ((u32(8) & kMipMapCount) && u32(28) > 0) image.mipmaps = u32(28);
  if (image.mipmaps > 32) return fail("DDS image with " + std::to_string(image.mipmaps) + " mipmap levels");
  const uint32_t pf_flags = u32(80);
  uint64_t block_bytes = 0, pixel_bits = 0;
  if (pf_flags & kPfFourCC) {
    image.format = std::string(reinterpret_cast<const char *>(h + 84), 4);
    if (image.format == "DXT1") {
      block_bytes = 8;
    } else if (image.format == "DXT3" || image.format == "DXT5") {
      block_bytes = 16;
    } else {
      return fail("DDS compression '" + image.format + "' is not one of DXT1, DXT3, DXT5");
    }
  } else if (pf_flags & kPfRgb) {
    pixel_bits = u32(88);
    if (pixel_bits != 16 && pixel_bits != 24 && pixel_bits != 32)
      return fail("DDS pixels of " + std::to_string(pixel_bits) + " bits");
    image.format = std::string(pf_flags & kPfAlpha ? "RGBA" : "RGB") + std::to_string(pixel_bits);
  } else {
    return fail("DDS pixel format neither DXT nor RGB");
  }
  // 64 bits are needed: at 16384 x 16384 with 32 bits per pixel, w * hgt * pixel_bits is 2^33,
  // more than 32 bits hold.
  uint64_t need = 0;
  for (uint64_t level = 0, w = image.width, hgt = image.height; level < image.mipmaps; ++level) {
    // Compressed levels are stored in whole 4x4 blocks, rounded up, so an edge of 5 pixels takes 2
    // blocks. A 256x256 DXT1 image with one level needs 64 * 64 * 8 = 32768 bytes.
    need += block_bytes ? std::max<uint64_t>(1, (w + 3) / 4) * std::max<uint64_t>(1, (hgt + 3) / 4) * block_bytes
                        : w * hgt * pixel_bits / 8;
    // Both edges are halved but never go below 1: 8x2 is followed by 4x1, 2x1 and 1x1.
    w = std::max<uint64_t>(1, w / 2);
    hgt = std::max<uint64_t>(1, hgt / 2);
  }
  std::error_code ec;
  const uintmax_t size = fs::file_size(file, ec);
  // `ec` has to be tested too, since file_size returns the largest uintmax_t on an error and the
  // size alone would pass. Extra bytes after the image are accepted.
  if (ec || size < kHeader + need)
    return fail("DDS image data cut short: " + std::to_string(image.width) + "x" + std::to_string(image.height) + " " +
                image.format + " needs " + std::to_string(kHeader + need) + " bytes, the file has " +
                std::to_string(ec ? 0 : size));
  return image;
}

}  // namespace sim
