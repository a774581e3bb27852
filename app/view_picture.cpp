/*
 * Draws the focus vessel and its neighbours into a picture on the CPU, with no graphics device.
 * DrawView sets up the camera, paints the background, gathers the textures, then turns mesh
 * triangles into camera-frame vertices that a Rasteriser clips, projects and depth-tests. Opaque
 * triangles and the ground go first; transparent ones wait in a list and are blended last, far to
 * near. Positions are taken relative to the focus vessel along the global axes, so planet-sized
 * coordinates stay out of the projection. Cockpit texts and screens are drawn with cairo onto
 * copies of textures before the meshes use them.
 */
#include "view_picture.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

#include "outputs.h"
#include "sim/vessel/vessel.h"
#include "sim/visual/mesh.h"

namespace runner {

namespace {

// Vessels farther than this from the focus vessel are not drawn: the picture is of what stands around it.
const double kNearby = 2000;  // [m]
// Triangle clips at this depth and Project refuses points at or before it, so the divisions by z
// stay finite.
const double kNear = 0.05;    // [m] the camera's near plane
// Drawn at twice the size and averaged down, for smooth edges; a picture beyond 2048 x 2048 pixels is drawn at
// its size, which keeps the buffers within 320 MiB.
int Supersample(const ViewOptions &o) { return static_cast<long>(o.width) * o.height <= 2048L * 2048 ? 2 : 1; }

// Channels may run past 1 while light is added up; they are clamped when Pack makes a pixel of
// them.
struct Rgb {
  float r = 0, g = 0, b = 0;
};

// Gives 0xAARRGGBB, clamped and rounded to nearest: 0.5 becomes 127.5 + 0.5, so 128.
uint32_t Pack(float r, float g, float b, float a = 1) {
  auto q = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  return q(a) << 24 | q(r) << 16 | q(g) << 8 | q(b);
}

// --- DDS decoding ------------------------------------------------------------------------------------------

uint32_t From565(uint16_t c) {
  // The top bits are repeated below to fill eight, so full scale stays full scale: red 31 gives
  // 248 | 7 = 255, green 63 gives 252 | 3 = 255.
  const uint32_t r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Weighted mean of the three low bytes, rounded down; wa + wb must equal d or a channel could
// spill into the next. 255 and 0 at 2:1 over 3 give 170. The top byte comes out zero, so callers
// set the alpha themselves.
uint32_t Mix(uint32_t a, uint32_t b, int wa, int wb, int d) {
  uint32_t out = 0;
  for (int s = 0; s < 24; s += 8)
    out |= (((a >> s & 255) * wa + (b >> s & 255) * wb) / d) << s;
  return out;
}

// One 8-byte colour block into 16 texels (alpha 255, or 0 for the transparent entry of DXT1's 3-colour mode).
void ColourBlock(const unsigned char *b, bool dxt1, uint32_t out[16]) {
  // The two end colours are stored low byte first.
  const uint16_t c0 = static_cast<uint16_t>(b[0] | b[1] << 8), c1 = static_cast<uint16_t>(b[2] | b[3] << 8);
  uint32_t p[4] = {From565(c0) | 0xFF000000u, From565(c1) | 0xFF000000u, 0, 0};
  // In DXT1 the order of the end colours chooses the mode: c0 > c1 means four opaque colours,
  // otherwise three and a transparent one. DXT3 and DXT5 use four whatever the order.
  if (c0 > c1 || !dxt1) {
    p[2] = Mix(p[0], p[1], 2, 1, 3) | 0xFF000000u;
    p[3] = Mix(p[0], p[1], 1, 2, 3) | 0xFF000000u;
  } else {
    p[2] = Mix(p[0], p[1], 1, 1, 2) | 0xFF000000u;
    p[3] = 0;
  }
  // Two bits a texel, lowest first: texel 5 is read from bits 10 and 11.
  const uint32_t bits = b[4] | b[5] << 8 | b[6] << 16 | static_cast<uint32_t>(b[7]) << 24;
  for (int i = 0; i < 16; ++i) out[i] = p[bits >> (2 * i) & 3];
}

// Replaces the top byte of 16 texels and keeps their colour, so it has to run after ColourBlock,
// which writes whole texels.
void AlphaBlock5(const unsigned char *b, uint32_t texels[16]) {
  const int a0 = b[0], a1 = b[1];
  int a[8] = {a0, a1};
  // With a0 > a1 the six entries between are sevenths of the way: 255 and 0 give a[2] = 6 * 255 /
  // 7 = 218. Otherwise they are zeroed here and filled in below.
  for (int k = 1; k < 7; ++k) a[k + 1] = a0 > a1 ? ((7 - k) * a0 + k * a1) / 7 : 0;
  // The other mode has four steps between the ends, in fifths, and spends the last two entries on
  // fully clear and fully opaque.
  if (a0 <= a1) {
    for (int k = 1; k < 5; ++k) a[k + 1] = ((5 - k) * a0 + k * a1) / 5;
    a[6] = 0, a[7] = 255;
  }
  // Sixteen indices of three bits take 48 bits, more than a 32-bit word holds.
  uint64_t bits = 0;
  for (int k = 0; k < 6; ++k) bits |= static_cast<uint64_t>(b[2 + k]) << (8 * k);
  for (int i = 0; i < 16; ++i)
    texels[i] = (texels[i] & 0xFFFFFFu) | static_cast<uint32_t>(a[bits >> (3 * i) & 7]) << 24;
}

}  // namespace

// Reads the mipmap levels into 0xAARRGGBB texels, largest first. On failure the result has no
// levels and `why` says what was wrong; on success `why` is left as it was. A file that cannot be
// opened reads as empty and fails the header test.
DecodedTexture DecodeDds(const std::filesystem::path &file, std::string &why) {
  DecodedTexture tex;
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Little-endian and without a bounds check of its own, so the header is read after the 128-byte
  // size test.
  auto u32 = [&](size_t at) { return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24; };
  if (d.size() < 128 || std::memcmp(d.data(), "DDS ", 4) != 0) {
    why = "not a DDS image";
    return tex;
  }
  const int height = static_cast<int>(u32(12)), width = static_cast<int>(u32(16));
  // The level count at offset 28 is used when the header flags it as present and it is not zero;
  // otherwise there is one level.
  const uint32_t levels = (u32(8) & 0x20000) && u32(28) ? u32(28) : 1, pf = u32(80);
  const std::string fourcc(reinterpret_cast<const char *>(&d[84]), 4);
  const uint32_t bits = u32(88), rmask = u32(92), gmask = u32(96), bmask = u32(100), amask = u32(104);
  // This pixel format flag says that the four-character code names the compression; without it the
  // bit count and masks describe the texel.
  const bool dxt = pf & 4;
  const int block = fourcc == "DXT1" ? 8 : 16;
  // The size limits come before the buffers are allocated; they also catch a size that turned
  // negative in the cast to int.
  if (width < 1 || height < 1 || width > 16384 || height > 16384 ||
      (dxt && fourcc != "DXT1" && fourcc != "DXT3" && fourcc != "DXT5") || (!dxt && bits != 32 && bits != 24)) {
    why = "a DDS format the picture does not read";
    return tex;
  }
  // Position of a mask's lowest set bit: 0x00FF0000 gives 16. An empty mask gives 0 instead of
  // looping forever.
  auto shift_of = [](uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++s;
    return s;
  };
  // Image data follows the 4-byte magic and the 124-byte header.
  size_t at = 128;
  for (uint32_t level = 0, w = width, h = height; level < std::min<uint32_t>(levels, 32); ++level) {
    DecodedTexture::Level lv{static_cast<int>(w), static_cast<int>(h), std::vector<uint32_t>(size_t(w) * h)};
    if (dxt) {
      // Sizes round up to whole 4 x 4 blocks: 10 texels across take 3 blocks, and a 1 x 1 level
      // still takes one.
      const size_t bw = (w + 3) / 4, bh = (h + 3) / 4;
      // A file cut short keeps the levels that were complete before this one.
      if (at + bw * bh * block > d.size()) break;
      for (size_t by = 0; by < bh; ++by)
        for (size_t bx = 0; bx < bw; ++bx, at += block) {
          uint32_t t[16];
          const unsigned char *b = &d[at];
          // A 16-byte block holds its alpha in the first half and its colours in the second.
          ColourBlock(b + (block == 16 ? 8 : 0), fourcc == "DXT1", t);
          if (fourcc == "DXT5") AlphaBlock5(b, t);
          // Four bits of alpha a texel, low half of the byte first; times 17 spreads 0..15 over
          // 0..255, so 8 becomes 136.
          if (fourcc == "DXT3")
            for (int i = 0; i < 16; ++i) t[i] = (t[i] & 0xFFFFFFu) | static_cast<uint32_t>((b[i / 2] >> (4 * (i & 1)) & 15) * 17) << 24;
          for (int i = 0; i < 16; ++i) {
            const size_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
            // Blocks at the right and bottom edges reach past the level; their surplus texels are
            // dropped.
            if (x < w && y < h) lv.texels[y * w + x] = t[i];
          }
        }
    } else {
      const size_t step = bits / 8;
      if (at + size_t(w) * h * step > d.size()) break;
      for (size_t i = 0; i < size_t(w) * h; ++i, at += step) {
        uint32_t v = d[at] | d[at + 1] << 8 | d[at + 2] << 16;
        if (step == 4) v |= static_cast<uint32_t>(d[at + 3]) << 24;
        // A channel without a mask reads as 255, which makes a texel without alpha opaque.
        auto channel = [&](uint32_t mask) { return mask ? (v & mask) >> shift_of(mask) & 255 : 255; };
        lv.texels[i] = channel(amask ? amask : 0) << 24 | channel(rmask) << 16 | channel(gmask) << 8 | channel(bmask);
        if (!amask) lv.texels[i] |= 0xFF000000u;
      }
    }
    tex.levels.push_back(std::move(lv));
    // Halved with a floor of 1, so a long texture goes on shrinking one way: 8 x 2, 4 x 1, 2 x 1,
    // 1 x 1.
    w = std::max<uint32_t>(1, w / 2), h = std::max<uint32_t>(1, h / 2);
  }
  if (tex.levels.empty()) why = "DDS image data cut short";
  return tex;
}

namespace {

// --- Drawing -----------------------------------------------------------------------------------------------

struct CamVertex {
  VECTOR3 p;     // camera frame: x right, y up, z ahead [m]
  double u, v;   // texture coordinates
  Rgb light;     // what the vertex's lighting multiplies the surface colour by
  Rgb specular;  // what it adds
};

// What a triangle is painted with. The texture is borrowed and has to outlive the drawing, which
// for a transparent triangle is the very end of DrawView.
struct Surface {
  Rgb diffuse, emissive;
  float alpha = 1;
  const DecodedTexture *texture = nullptr;
  uint32_t id = 0;  // Picture::surface
};

// Keeps a colour, a depth and a surface id for each sample. The order of calls matters: Background
// overwrites the colours, opaque triangles then fill the depth, blended ones are tested against
// it, and Result reads the buffers out.
class Rasteriser {
 public:
  Rasteriser(int w, int h, double fov_deg)
      : w_(w), h_(h), colour_(size_t(w) * h), depth_(size_t(w) * h, 1e30f), ids_(size_t(w) * h) {
    // The field of view is vertical and in degrees, so half of it in radians is fov * PI / 360. At
    // 90 degrees and 1000 rows the focal length is 500 samples.
    focal_ = (h / 2.0) / std::tan(fov_deg * PI / 360);
  }

  // Fades evenly from the top row to the bottom one. The depth is left untouched, so background
  // samples count as uncovered in Result.
  void Background(const Rgb &top, const Rgb &bottom) {
    for (int y = 0; y < h_; ++y) {
      const float t = static_cast<float>(y) / std::max(1, h_ - 1);
      const Rgb c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t};
      for (int x = 0; x < w_; ++x) colour_[size_t(y) * w_ + x] = c;
    }
  }

  // A triangle, front face only (back faces are culled, as the simulator's client does); transparent
  // surfaces are blended over what is drawn and leave the depth alone.
  void Triangle(const std::array<CamVertex, 3> &tri, const Surface &s, bool blend_pass) {
    // The camera is at the origin, so tri[0].p is also the line of sight to the triangle, and its
    // sign against the normal tells front from back. Triangles seen edge-on go too.
    const VECTOR3 n = crossp(tri[1].p - tri[0].p, tri[2].p - tri[0].p);
    if (dotp(n, tri[0].p) >= 0) return;  // seen from behind
    // Clipped against the near plane: the camera may stand inside a vessel's bounds.
    std::vector<CamVertex> poly(tri.begin(), tri.end()), clipped;
    // Walks the edges, keeping the corners in front of the plane and adding a point where an edge
    // crosses it. One corner in front leaves a triangle, two leave a quadrilateral, none leaves
    // nothing.
    for (size_t i = 0; i < poly.size(); ++i) {
      const CamVertex &a = poly[i], &b = poly[(i + 1) % poly.size()];
      const bool ina = a.p.z >= kNear, inb = b.p.z >= kNear;
      if (ina) clipped.push_back(a);
      if (ina != inb) {
        // The ends lie on different sides, so the divisor is not zero. From z 0.01 to 0.09 the
        // crossing is at t = 0.04 / 0.08 = 0.5.
        const double t = (kNear - a.p.z) / (b.p.z - a.p.z);
        auto lerp = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
        clipped.push_back({a.p + (b.p - a.p) * t, a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t,
                           {lerp(a.light.r, b.light.r), lerp(a.light.g, b.light.g), lerp(a.light.b, b.light.b)},
                           {lerp(a.specular.r, b.specular.r), lerp(a.specular.g, b.specular.g),
                            lerp(a.specular.b, b.specular.b)}});
      }
    }
    // A fan from the first corner: four corners give 0-1-2 and 0-2-3, fewer than three give
    // nothing.
    for (size_t i = 1; i + 1 < clipped.size(); ++i) Fill({clipped[0], clipped[i], clipped[i + 1]}, s, blend_pass);
  }

  // Averages factor x factor samples into a pixel; the factor must be the one the buffers were
  // enlarged by. Colours are averaged before Pack clamps them.
  Picture Result(int factor) const {
    Picture out;
    out.width = w_ / factor, out.height = h_ / factor;
    out.pixels.resize(size_t(out.width) * out.height);
    out.coverage.resize(out.pixels.size());
    out.surface.resize(out.pixels.size());
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        Rgb sum;
        for (int j = 0; j < factor; ++j)
          for (int i = 0; i < factor; ++i) {
            const Rgb &c = colour_[size_t(y * factor + j) * w_ + x * factor + i];
            sum.r += c.r, sum.g += c.g, sum.b += c.b;
          }
        const float k = 1.f / (factor * factor);
        out.pixels[size_t(y) * out.width + x] = Pack(sum.r * k, sum.g * k, sum.b * k);
        int covered = 0;
        for (int j = 0; j < factor; ++j)
          for (int i = 0; i < factor; ++i) covered += depth_[size_t(y * factor + j) * w_ + x * factor + i] < 1e30f;
        // The share of samples an opaque surface reached: 3 of 4 gives 0.75. Blended surfaces
        // write no depth and so add nothing here.
        out.coverage[size_t(y) * out.width + x] = covered * k;
        // Ids cannot be averaged, so the pixel takes that of its top left sample.
        out.surface[size_t(y) * out.width + x] = ids_[size_t(y * factor) * w_ + x * factor];
      }
    return out;
  }

 private:
  // Expects z of at least kNear at the three corners, which the clipping in Triangle ensures.
  void Fill(const std::array<CamVertex, 3> &t, const Surface &s, bool blend_pass) {
    double sx[3], sy[3], iz[3];
    for (int i = 0; i < 3; ++i) {
      // 1/z, unlike z, varies linearly across the screen, so it is what gets interpolated below.
      iz[i] = 1 / t[i].p.z;
      sx[i] = w_ / 2.0 + focal_ * t[i].p.x * iz[i];
      // Rows count downwards while the camera's y points up, hence the minus.
      sy[i] = h_ / 2.0 - focal_ * t[i].p.y * iz[i];
    }
    // Twice the area on screen, with a sign for the winding. Dividing by it below makes the
    // weights positive inside for either winding; near zero it would be no divisor, so slivers are
    // dropped.
    const double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
    if (std::abs(area) < 1e-9) return;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
    const int x1 = std::min(w_ - 1, static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
    const int y1 = std::min(h_ - 1, static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
    if (x0 > x1 || y0 > y1) return;
    // The mipmap level whose texels come nearest one to a pixel over this triangle.
    const DecodedTexture::Level *level = nullptr;
    if (s.texture && !s.texture->levels.empty()) {
      const auto &l0 = s.texture->levels[0];
      // Also twice an area, so the factor cancels and the ratio is texels per pixel.
      const double tex_area = std::abs((t[1].u - t[0].u) * (t[2].v - t[0].v) - (t[2].u - t[0].u) * (t[1].v - t[0].v)) *
                              l0.width * l0.height;
      const double ratio = tex_area / std::abs(area);
      // A level has a quarter of the texels of the one before, hence half the logarithm: a ratio
      // of 16 picks level 2, one of 10 picks level 1. Magnified textures stay at level 0.
      size_t k = ratio > 1 ? static_cast<size_t>(0.5 * std::log2(ratio)) : 0;
      level = &s.texture->levels[std::min(k, s.texture->levels.size() - 1)];
    }
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        double b[3];
        for (int i = 0; i < 3; ++i) {
          const int j = (i + 1) % 3, k = (i + 2) % 3;
          // Weight of corner i, from the edge opposite it: 1 at the corner, 0 on the edge. The
          // three add up to 1.
          b[i] = ((sx[k] - sx[j]) * (py - sy[j]) - (sy[k] - sy[j]) * (px - sx[j])) / area;
        }
        // A weight of exactly zero counts as inside, so triangles sharing an edge leave no gap
        // between them.
        if (b[0] < 0 || b[1] < 0 || b[2] < 0) continue;
        // Halfway on screen between z 1 and z 3, inv is (1 + 1/3) / 2 = 2/3 and z is 1.5, not 2.
        // The weights w become 0.75 and 0.25, in favour of the nearer corner.
        const double inv = b[0] * iz[0] + b[1] * iz[1] + b[2] * iz[2];
        const float z = static_cast<float>(1 / inv);
        float &zbuf = depth_[size_t(y) * w_ + x];
        // At equal depth the surface drawn first stays.
        if (z >= zbuf) continue;
        double w[3];
        for (int i = 0; i < 3; ++i) w[i] = b[i] * iz[i] / inv;  // perspective-correct weights
        auto at = [&](auto member) { return w[0] * member(t[0]) + w[1] * member(t[1]) + w[2] * member(t[2]); };
        Rgb tex{1, 1, 1};
        float alpha = s.alpha;
        if (level) {
          const double u = at([](const CamVertex &c) { return c.u; }), v = at([](const CamVertex &c) { return c.v; });
          // Bilinear between the four nearest texels, wrapping, as a client's sampler does.
          const double fu = (u - std::floor(u)) * level->width - 0.5, fv = (v - std::floor(v)) * level->height - 0.5;
          // Texel centres lie at halves, so at u = 0 the index is -1 and the weight 0.5: the last
          // and the first column are mixed. The double remainder below turns -1 into width - 1,
          // where a single % would leave it negative.
          const int iu = static_cast<int>(std::floor(fu)), iv = static_cast<int>(std::floor(fv));
          const float wu = static_cast<float>(fu - iu), wv = static_cast<float>(fv - iv);
          float ch[4] = {};
          for (int k = 0; k < 4; ++k) {
            const int tx = ((iu + (k & 1)) % level->width + level->width) % level->width;
            const int ty = ((iv + (k >> 1)) % level->height + level->height) % level->height;
            const uint32_t c = level->texels[size_t(ty) * level->width + tx];
            const float wk = ((k & 1) ? wu : 1 - wu) * ((k >> 1) ? wv : 1 - wv);
            // From the top byte down: ch[0] is alpha, then red, green and blue.
            for (int j = 0; j < 4; ++j) ch[j] += wk * (c >> (8 * (3 - j)) & 255);
          }
          tex = {ch[1] / 255.f, ch[2] / 255.f, ch[3] / 255.f};
          alpha *= ch[0] / 255.f;
        }
        const float lr = static_cast<float>(at([](const CamVertex &c) { return c.light.r; }));
        const float lg = static_cast<float>(at([](const CamVertex &c) { return c.light.g; }));
        const float lb = static_cast<float>(at([](const CamVertex &c) { return c.light.b; }));
        const float sr = static_cast<float>(at([](const CamVertex &c) { return c.specular.r; }));
        const float sg = static_cast<float>(at([](const CamVertex &c) { return c.specular.g; }));
        const float sb = static_cast<float>(at([](const CamVertex &c) { return c.specular.b; }));
        // The texture colours the lit and the glowing part, while highlights are added untinted.
        // Emission does not depend on the light.
        const Rgb c{s.diffuse.r * tex.r * lr + sr + s.emissive.r * tex.r, s.diffuse.g * tex.g * lg + sg + s.emissive.g * tex.g,
                    s.diffuse.b * tex.b * lb + sb + s.emissive.b * tex.b};
        Rgb &dst = colour_[size_t(y) * w_ + x];
        // Set in both passes, so a pane of glass takes over the id of what is seen through it.
        ids_[size_t(y) * w_ + x] = s.id;
        // The texture's alpha counts in this pass alone; the opaque pass overwrites colour and
        // depth whatever the alpha.
        if (blend_pass) {
          dst = {dst.r + (c.r - dst.r) * alpha, dst.g + (c.g - dst.g) * alpha, dst.b + (c.b - dst.b) * alpha};
        } else {
          dst = c;
          zbuf = z;
        }
      }
  }

  int w_, h_;
  double focal_;
  // The three buffers run row by row from the top. A depth of 1e30 marks a sample that no opaque
  // surface has reached.
  std::vector<Rgb> colour_;
  std::vector<float> depth_;
  std::vector<uint32_t> ids_;
};

// A zero vector gives +z instead of a division by zero, so missing normals and degenerate cross
// products still yield a unit vector.
VECTOR3 Unit(const VECTOR3 &v) {
  const double n = length(v);
  return n > 0 ? v / n : _V(0, 0, 1);
}

// --- What the cockpit draws on textures ----------------------------------------------------------------------

// Runs `draw` on a cairo context over a texture level's texels (0xAARRGGBB, opaque where drawn over).
template <typename Draw>
void DrawOn(DecodedTexture::Level &level, Draw draw) {
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, level.width, level.height);
  cairo_surface_flush(surface);
  unsigned char *data = cairo_image_surface_get_data(surface);
  // Cairo may pad its rows, so they are stepped by the stride and not by the width.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < level.height; ++y) {
    auto *row = reinterpret_cast<uint32_t *>(data + static_cast<size_t>(y) * stride);
    // Cairo's ARGB32 holds colours multiplied by alpha. With alpha forced to 255 both forms are
    // the same, and texels can be copied across and back unchanged.
    for (int x = 0; x < level.width; ++x) row[x] = level.texels[size_t(y) * level.width + x] | 0xFF000000u;
  }
  // Cairo has to be told of pixels written behind its back, and flushed again before they are read
  // directly.
  cairo_surface_mark_dirty(surface);
  cairo_t *cr = cairo_create(surface);
  SetSteadyFontOptions(cr);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  for (int y = 0; y < level.height; ++y) {
    const auto *row = reinterpret_cast<const uint32_t *>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < level.width; ++x) level.texels[size_t(y) * level.width + x] = row[x];
  }
  cairo_surface_destroy(surface);
}

// A GDI text as TextOut puts it: x, y by the alignment's reference point, the font's character height.
void DrawAreaText(cairo_t *cr, const sim::AreaText &t) {
  cairo_select_font_face(cr, t.face.empty() ? "sans-serif" : t.face.c_str(), CAIRO_FONT_SLANT_NORMAL,
                         CAIRO_FONT_WEIGHT_NORMAL);
  // GDI font heights may be negative, so the size is the magnitude; zero falls back to 12.
  cairo_set_font_size(cr, t.font_height ? std::abs(t.font_height) : 12);
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, t.text.c_str(), &ext);
  // Cairo places text by its baseline, so a top-aligned text moves down by the ascent.
  double x = t.x, y = t.y + font.ascent;  // TA_TOP
  // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so the wider value
  // is compared in full first.
  if ((t.align & TA_CENTER) == TA_CENTER) {
    x -= ext.x_advance / 2;
  } else if (t.align & TA_RIGHT) {
    x -= ext.x_advance;
  }
  if ((t.align & TA_BASELINE) == TA_BASELINE) {
    y = t.y;
  } else if (t.align & TA_BOTTOM) {
    y = t.y - font.descent;
  }
  // A GDI colour has red in its lowest byte: 0x0000FF is pure red.
  cairo_set_source_rgb(cr, (t.colour & 255) / 255.0, (t.colour >> 8 & 255) / 255.0, (t.colour >> 16 & 255) / 255.0);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, t.text.c_str());
}

// Modes count from 1; numbers outside the built-in range give an empty name. The table needs an
// entry for each of the BUILTIN_MFD_MODES.
const char *ModeName(int mode) {
  static const char *const kNames[] = {"Orbit", "Surface", "Map", "HSI", "VOR/VTOL", "Docking", "Align Planes",
                                       "Sync Orbit", "Transfer", "COM/NAV"};
  return mode >= 1 && mode <= BUILTIN_MFD_MODES ? kNames[mode - 1] : "";
}

// A display's screen: its frame, and when it is on the name of its mode and a rule under it, in the cool colours
// of a screen (no label colour: the labels are beside the buttons, not on the screen).
DecodedTexture ScreenPicture(int mode) {
  DecodedTexture tex;
  // A single level is enough: Fill limits its choice to the levels there are.
  tex.levels.push_back({256, 256, std::vector<uint32_t>(256 * 256, 0xFF04070Au)});
  DrawOn(tex.levels[0], [mode](cairo_t *cr) {
    // A display that is off keeps its frame, dimmed to about a third.
    const double on = mode != MFD_NONE ? 1 : 0.35;
    cairo_set_source_rgb(cr, 0.45 * on, 0.55 * on, 0.7 * on);
    cairo_set_line_width(cr, 4);
    cairo_rectangle(cr, 8, 8, 240, 240);
    cairo_stroke(cr);
    if (mode == MFD_NONE) return;
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 28);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, ModeName(mode), &ext);
    cairo_set_source_rgb(cr, 0.65, 0.8, 1.0);
    cairo_move_to(cr, 128 - ext.x_advance / 2, 48);
    cairo_show_text(cr, ModeName(mode));
    cairo_move_to(cr, 24, 62);
    cairo_line_to(cr, 232, 62);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  });
  return tex;
}

}  // namespace

// The camera's position and axes are in global directions with the focus vessel at the origin.
// Sizes are those of the finished picture, not of the enlarged buffers. Without a focus vessel the
// rotation is the identity.
ViewCamera MakeViewCamera(const sim::World &world, const ViewOptions &o) {
  ViewCamera c;
  c.width = o.width, c.height = o.height;
  c.focal = (o.height / 2.0) / std::tan(o.fov * PI / 360);
  ::Vessel *focus = world.Find(world.Focus());
  c.focus_rot = focus ? focus->Pose().R : MATRIX3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  if (o.cockpit && focus) {
    // As the simulator's cockpit camera: at the offset, along the default direction, the vessel's +y up.
    c.eye = mul(c.focus_rot, focus->Camera().offset);
    c.ahead = Unit(mul(c.focus_rot, focus->Camera().direction));
    VECTOR3 up0 = mul(c.focus_rot, _V(0, 1, 0));
    // Within about 18 degrees of the line of sight, `up` gives a poor cross product, so the
    // vessel's -z takes its place.
    if (std::abs(dotp(up0, c.ahead)) > 0.95) up0 = mul(c.focus_rot, _V(0, 0, -1));
    // Up cross ahead gives right, and ahead cross right gives up: x right, y up, z ahead. The
    // second needs no Unit, being the product of two perpendicular unit vectors.
    c.right = Unit(crossp(up0, c.ahead));
    c.up = crossp(c.ahead, c.right);
    return c;
  }
  // The camera looks at the target from `from`, with `up` up in the picture as far as it can be.
  const VECTOR3 from = Unit(mul(c.focus_rot, o.from));
  // `from` points from the target to the camera, so the eye lies `distance` along it and looks
  // back.
  c.eye = mul(c.focus_rot, o.target) + from * o.distance;
  c.ahead = -from;
  VECTOR3 up0 = Unit(mul(c.focus_rot, o.up));
  if (std::abs(dotp(up0, c.ahead)) > 0.95) up0 = Unit(crossp(c.ahead, mul(c.focus_rot, _V(1, 0, 0))));
  c.right = Unit(crossp(up0, c.ahead));
  c.up = crossp(c.ahead, c.right);
  return c;
}

// Maps a point in the focus vessel's frame to pixels of the finished picture. False means it is
// not in front of the near plane, and x and y are then unchanged. A true result may still lie
// outside the picture or behind something.
bool ViewCamera::Project(const VECTOR3 &focus_point, double &x, double &y) const {
  const VECTOR3 p = mul(focus_rot, focus_point) - eye;
  const double z = dotp(p, ahead);
  if (z <= kNear) return false;
  x = width / 2.0 + focal * dotp(p, right) / z;
  y = height / 2.0 - focal * dotp(p, up) / z;
  return true;
}

// Without a focus vessel there is nothing to place the camera by, so the result is bare background
// with zero coverage and ids.
Picture DrawView(const sim::World &world, const ViewOptions &o) {
  ::Vessel *focus = world.Find(world.Focus());
  const int kSupersample = Supersample(o);
  Rasteriser r(o.width * kSupersample, o.height * kSupersample, o.fov);
  if (!focus) {
    r.Background({0.02f, 0.03f, 0.07f}, {0.09f, 0.11f, 0.18f});
    return r.Result(kSupersample);
  }
  const sim::FlightState &fs = focus->Pose();
  const ViewCamera camera = MakeViewCamera(world, o);
  const VECTOR3 eye = camera.eye, right = camera.right, up = camera.up, ahead = camera.ahead;
  const VECTOR3 from = -ahead;
  // Space above the air, the sky's blue within it.
  const double radius = world.EarthBody().radius, altitude = length(fs.rpos) - radius;
  // 1 at the ground, fading evenly to 0 at 60 km: at 30 km the sky is half blue.
  const float air = static_cast<float>(std::clamp(1 - altitude / 60e3, 0.0, 1.0));
  auto sky = [air](Rgb space, Rgb day) {
    return Rgb{space.r + (day.r - space.r) * air, space.g + (day.g - space.g) * air, space.b + (day.b - space.b) * air};
  };
  r.Background(sky({0.02f, 0.03f, 0.07f}, {0.32f, 0.5f, 0.78f}), sky({0.09f, 0.11f, 0.18f}, {0.66f, 0.78f, 0.9f}));
  // A given sun direction is in the focus vessel's frame. By default the light comes from the
  // camera's side, above and to the left.
  const VECTOR3 sun = o.sun ? Unit(mul(fs.R, *o.sun)) : Unit(from + up * 0.9 + right * -0.6);
  // One half-way vector serves the whole picture: the direction to the viewer is taken as the same
  // everywhere.
  const VECTOR3 half = Unit(sun + from);

  std::map<std::string, DecodedTexture> textures;  // by file, decoded once
  // A file that fails to decode is remembered too, as an entry without levels, and its surfaces
  // are drawn in plain material colour. Surfaces keep pointers into this map, which holds since
  // std::map does not move its entries when others are added.
  auto texture_of = [&](SURFHANDLE h) -> const DecodedTexture * {
    const auto *t = static_cast<const sim::Texture *>(h);
    if (!t || t->file.empty()) return nullptr;
    auto it = textures.find(t->file);
    if (it == textures.end()) {
      std::string why;
      it = textures.emplace(t->file, DecodeDds(world.Root() / t->file, why)).first;
    }
    return it->second.levels.empty() ? nullptr : &it->second;
  };

  // From the cockpit: the meshes it shows of the focus vessel, and in the virtual cockpit what it drew.
  const sim::Cockpit &cockpit = world.cockpit();
  const WORD own_visibility =
      !o.cockpit ? MESHVIS_EXTERNAL : cockpit.mode == COCKPIT_VIRTUAL ? MESHVIS_COCKPIT | MESHVIS_VC : MESHVIS_COCKPIT;
  std::map<SURFHANDLE, DecodedTexture> drawn_on;               // by the target the area surfaces were copied into
  std::map<std::pair<UINT, UINT>, DecodedTexture> screens;     // by (mesh, group) of a display's screen
  if (o.cockpit && cockpit.mode == COCKPIT_VIRTUAL && cockpit.vc_id >= 0) {
    for (const sim::VcArea &a : cockpit.areas) {
      if (!a.surface || a.copied.empty()) continue;
      auto it = drawn_on.find(a.surface);
      if (it == drawn_on.end()) {
        const DecodedTexture *base = texture_of(a.surface);
        if (!base) continue;
        // Drawn on a copy: the decoded base may also serve other vessels' meshes, which must not
        // show this cockpit's texts.
        it = drawn_on.emplace(a.surface, *base).first;
      }
      DrawOn(it->second.levels[0], [&a](cairo_t *cr) {
        for (const sim::AreaText &t : a.copied) DrawAreaText(cr, t);
      });
    }
    for (const sim::MfdDisplay &m : cockpit.mfds)
      if (m.registered) screens[{m.spec.nmesh, m.spec.ngroup}] = ScreenPicture(m.mode);
    // The font caches go with the drawing, as a plot's do.
    cairo_debug_reset_static_data();
    FcFini();
  }

  struct Pending {
    std::array<CamVertex, 3> tri;
    Surface surface;
  };
  std::vector<Pending> transparent;
  for (OBJHANDLE h : world.Vessels()) {
    ::Vessel *v = world.Find(h);
    if (!v) continue;
    const sim::FlightState &vs = v->Pose();
    // `rel` carries a vessel's vertices into the frame of the focus vessel; for the focus vessel
    // itself it is zero.
    const VECTOR3 rel = vs.rpos - fs.rpos;
    if (length(rel) > kNearby) continue;
    const bool own = v == focus;
    const std::vector<sim::VesselMesh> &meshes = v->Meshes();
    for (UINT m = 0; m < meshes.size(); ++m) {
      const sim::VesselMesh &vm = meshes[m];
      if (!vm.copy || vm.deleted || !(vm.visibility & (own ? own_visibility : MESHVIS_EXTERNAL))) continue;
      const sim::Mesh &mesh = *vm.copy;
      for (UINT g = 0; g < mesh.groups->size(); ++g) {
        const sim::MeshGroup &grp = (*mesh.groups)[g];
        const sim::Affine moved = v->Animations().GroupTransform(m, g);
        Surface s;
        // A plain light grey for groups whose material number is out of range. Material and
        // texture numbers count from 1, so 0 means none.
        MATERIAL mat{{0.8f, 0.8f, 0.8f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0};
        if (grp.material >= 1 && grp.material <= mesh.materials.size()) mat = mesh.materials[grp.material - 1];
        s.diffuse = {mat.diffuse.r, mat.diffuse.g, mat.diffuse.b};
        s.emissive = {mat.emissive.r, mat.emissive.g, mat.emissive.b};
        s.alpha = mat.diffuse.a;
        if (grp.texture >= 1 && grp.texture <= mesh.textures.size()) {
          const SURFHANDLE tex = mesh.textures[grp.texture - 1];
          const auto drawn = own ? drawn_on.find(tex) : drawn_on.end();
          s.texture = drawn != drawn_on.end() ? &drawn->second : texture_of(tex);
        }
        if (own) {
          // A display's screen takes precedence over the group's own or drawn-on texture.
          if (auto screen = screens.find({m, g}); screen != screens.end()) s.texture = &screen->second;
          // Mesh 2, group 5 gives 3 << 16 | 5 = 196613. The added 1 keeps 0 free for samples that
          // show no part of the focus vessel; the group has to fit in 16 bits.
          s.id = (m + 1) << 16 | g;
        }
        std::vector<CamVertex> cam(grp.vertices.size());
        for (size_t i = 0; i < grp.vertices.size(); ++i) {
          const sim::MeshVertex &p = grp.vertices[i];
          // The animation moves the group in its mesh's frame, and the mesh's offset in the vessel
          // comes after; swapped, rotations would swing the offset along.
          const VECTOR3 local = moved.Apply(_V(p.x, p.y, p.z)) + vm.offset;
          const VECTOR3 world_p = mul(vs.R, local) + rel - eye;
          const VECTOR3 n = Unit(mul(vs.R, moved.ApplyDirection(_V(p.nx, p.ny, p.nz))));
          const float lambert = static_cast<float>(std::max(0.0, dotp(n, sun)));
          const float ambient = 0.22f;
          // The half-way vector can lean towards a face turned away from the sun, so the highlight
          // is switched off where no sunlight falls.
          const float spec = mat.power > 0 ? static_cast<float>(std::pow(std::max(0.0, dotp(n, half)), mat.power)) *
                                                 (lambert > 0 ? 1.f : 0.f)
                                           : 0.f;
          CamVertex &c = cam[i];
          c.p = _V(dotp(world_p, right), dotp(world_p, up), dotp(world_p, ahead));
          c.u = p.u, c.v = p.v;
          // From 0.22 in shade to 1.12 facing the sun.
          const float lit = ambient + 0.9f * lambert;
          c.light = {lit, lit, lit};
          c.specular = {mat.specular.r * spec, mat.specular.g * spec, mat.specular.b * spec};
        }
        for (size_t i = 0; i + 2 < grp.indices.size(); i += 3) {
          const std::array<CamVertex, 3> tri = {cam[grp.indices[i]], cam[grp.indices[i + 1]], cam[grp.indices[i + 2]]};
          // The material's alpha alone decides the pass; a texture with clear texels on an opaque
          // material is drawn solid.
          if (s.alpha < 0.99f) {
            transparent.push_back({tri, s});
          } else {
            r.Triangle(tri, s, false);
          }
        }
      }
    }
  }
  // Near the ground, the ground below: a chequer of fields, flat on the scale of the picture.
  if (altitude < kNearby) {
    const VECTOR3 vertical = Unit(fs.rpos);
    // Two horizontal directions at right angles. Over the y axis the cross product vanishes and
    // Unit gives +z, which is still horizontal there.
    const VECTOR3 east = Unit(crossp(_V(0, 1, 0), vertical)), north = crossp(vertical, east);
    // Down by the altitude from the focus vessel, then taken relative to the camera as the mesh
    // vertices are.
    const VECTOR3 below = vertical * (radius - length(fs.rpos)) - eye;  // the point under the focus vessel
    const VECTOR3 n = vertical;
    const float lit = 0.22f + 0.9f * static_cast<float>(std::max(0.0, dotp(n, sun)));
    const double cell = 25;  // [m]
    // Cells to either side, so the ground reaches 48 * 25 = 1200 m each way from the point below
    // the vessel.
    const int cells = 48;
    auto vertex = [&](double e, double nn) {
      const VECTOR3 p = below + east * e + north * nn;
      return CamVertex{_V(dotp(p, right), dotp(p, up), dotp(p, ahead)), 0, 0, {lit, lit, lit}, {}};
    };
    for (int i = -cells; i < cells; ++i)
      for (int j = -cells; j < cells; ++j) {
        Surface s;
        s.diffuse = (i + j) & 1 ? Rgb{0.36f, 0.46f, 0.25f} : Rgb{0.42f, 0.5f, 0.3f};
        const CamVertex a = vertex(i * cell, j * cell), b = vertex((i + 1) * cell, j * cell),
                        c = vertex((i + 1) * cell, (j + 1) * cell), d = vertex(i * cell, (j + 1) * cell);
        // Both windings: the side facing the camera is drawn.
        r.Triangle({a, b, c}, s, false), r.Triangle({a, c, b}, s, false);
        r.Triangle({a, c, d}, s, false), r.Triangle({a, d, c}, s, false);
      }
  }
  // Far to near, so that one pane of glass shows through another.
  std::sort(transparent.begin(), transparent.end(), [](const Pending &a, const Pending &b) {
    // The sum of the three depths orders triangles as their mean would, without the division.
    return a.tri[0].p.z + a.tri[1].p.z + a.tri[2].p.z > b.tri[0].p.z + b.tri[1].p.z + b.tri[2].p.z;
  });
  // Last of all, so the ground and the opaque meshes are already in the depth buffer and hide the
  // panes behind them.
  for (const Pending &p : transparent) r.Triangle(p.tri, p.surface, true);
  return r.Result(kSupersample);
}

// Turns off hinting and subpixel colour, so glyph shapes and advances are not fitted to the pixel
// grid and depend less on the machine's font settings.
void SetSteadyFontOptions(cairo_t *cr) {
  cairo_font_options_t *fo = cairo_font_options_create();
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, fo);
  cairo_font_options_destroy(fo);
}

void WritePicture(const Picture &picture, const std::filesystem::path &file) {
  // RGB24 has the same 32-bit layout as the picture's pixels and ignores the top byte, so rows are
  // copied as they are.
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
  cairo_surface_flush(surface);
  unsigned char *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(data + static_cast<size_t>(y) * stride, &picture.pixels[static_cast<size_t>(y) * picture.width],
                sizeof(uint32_t) * picture.width);
  cairo_surface_mark_dirty(surface);
  // Destroys the surface on leaving the function, also when WritePng throws.
  struct Release {
    cairo_surface_t *surface;
    ~Release() { cairo_surface_destroy(surface); }
  } release{surface};
  WritePng(surface, file);
}

}  // namespace runner
