// The runner's picture of the vessels (--view-png): the focus vessel and the vessels near it as they stand, each
// mesh posed by its animations, shaded from a Sun direction and textured where the texture loads. A small
// z-buffer rasteriser on the CPU, reading the stand-in's inspection side (the vessels' mesh copies, their
// animations' group transforms, their poses); cairo writes the PNG.
//
// From the cockpit (--view-cockpit) the camera stands where the focus vessel put it (its camera offset and
// default direction) and the vessel's meshes are those the cockpit shows (MESHVIS_VC in the virtual cockpit,
// MESHVIS_COCKPIT in the others). In the virtual cockpit its registered displays show the stand-in's mode on
// their screen groups, and the texts the vessel drew on its area surfaces are on the textures they were copied
// into, drawn with cairo in the font they name (top level only, as a client's drawing is).
#pragma once

#include <OrbiterAPI.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

#include "sim/world/world.h"

namespace runner {

struct ViewOptions {
  std::filesystem::path png;                 // empty: no picture
  std::optional<double> at;                  // [s] when it is taken; none: at the end of the flight
  VECTOR3 from = {{0.55, 0.35, 0.75}};       // direction from the focus vessel to the camera, its own frame
  VECTOR3 target = {{0, 0, 0}};              // [m] the point looked at, focus frame
  VECTOR3 up = {{0, 1, 0}};                  // what is up in the picture, focus frame
  double distance = 12;                      // [m] from the target
  int width = 1024, height = 768;            // [px]
  std::optional<VECTOR3> sun;                // direction towards the Sun, focus frame; none: over the camera
  double fov = 40;                           // [deg] vertical field of view
  bool cockpit = false;                      // from the focus vessel's cockpit camera; from, target, distance unused
};

// An image, row by row from the top, 0xAARRGGBB (cairo's ARGB32 without premultiplication for alpha 255).
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  std::vector<float> coverage;  // of each pixel, the part drawn on (0 background .. 1 wholly)
  // Of each pixel, the focus vessel's surface nearest the camera at its top-left sample: (mesh index + 1) << 16 |
  // group index; 0 for anything else.
  std::vector<uint32_t> surface;
  uint32_t SurfaceAt(int x, int y) const { return surface[static_cast<size_t>(y) * width + x]; }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  float Covered(int x, int y) const { return coverage[static_cast<size_t>(y) * width + x]; }
};

// The camera of a picture: where a point of the focus vessel's frame lands in it.
struct ViewCamera {
  VECTOR3 eye, right, up, ahead;  // global axes, relative to the focus vessel's position
  MATRIX3 focus_rot;              // focus vessel -> global
  double focal = 1;               // [px]
  int width = 0, height = 0;      // [px]
  // Picture coordinates (x right, y down, pixels) of a point in the focus vessel's frame; false behind the
  // camera.
  bool Project(const VECTOR3 &focus_point, double &x, double &y) const;
};
ViewCamera MakeViewCamera(const sim::World &world, const ViewOptions &options);

// Draws the vessels near the focus vessel. The textures are read from `root` (the files the mesh copies name).
Picture DrawView(const sim::World &world, const ViewOptions &options);

// One texture decoded: level 0 and its mipmaps, 0xAARRGGBB. Empty for a file it cannot read.
struct DecodedTexture {
  struct Level {
    int width = 0, height = 0;
    std::vector<uint32_t> texels;
  };
  std::vector<Level> levels;
};
// DXT1, DXT3, DXT5 and uncompressed 32- and 24-bit DDS images; `why` says what else it met.
DecodedTexture DecodeDds(const std::filesystem::path &file, std::string &why);

// Grey antialiasing without hinting, as the cockpit's texts are drawn: the same picture whatever the machine's font
// settings, and the one a test must draw a text with to match it.
void SetSteadyFontOptions(cairo_t *cr);

// Writes the picture as a PNG, safely (WritePng); throws sim::Error "cannot write FILE: why", the old file kept.
void WritePicture(const Picture &picture, const std::filesystem::path &file);

}  // namespace runner
