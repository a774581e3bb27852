// Small mesh and texture files in the simulator's formats, for tests that need one on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace meshtest {

// An MSHX1 mesh of `groups` groups of one triangle each, `materials` grey materials
// and the texture files named (relative to Textures/).
inline std::string MeshText(int groups, int materials = 0, const std::vector<std::string> &textures = {}) {
  std::string s = "MSHX1\nGROUPS " + std::to_string(groups) + "\n";
  for (int g = 0; g < groups; ++g) s += "GEOM 3 1\n0 0 0 0 0 -1 0 0\n0 1 0 0 0 -1 0 1\n1 0 0 0 0 -1 1 0\n0 1 2\n";
  s += "MATERIALS " + std::to_string(materials) + "\n";
  for (int m = 0; m < materials; ++m) s += "mat" + std::to_string(m) + "\n";
  for (int m = 0; m < materials; ++m)
    s += "MATERIAL mat" + std::to_string(m) + "\n0.5 0.5 0.5 1\n0.5 0.5 0.5 1\n0 0 0 1 0\n0 0 0 1\n";
  s += "TEXTURES " + std::to_string(textures.size()) + "\n";
  for (const std::string &t : textures) s += t + "\n";
  return s;
}

// The bytes of a valid DDS file: a width x height DXT1 image, one level, all black.
inline std::string DdsBytes(uint32_t width = 4, uint32_t height = 4) {
  std::string s(128, '\0');
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  };
  s.replace(0, 4, "DDS ");
  put(4, 124);                       // header size
  put(8, 0x1 | 0x2 | 0x4 | 0x1000);  // caps, height, width, pixel format
  put(12, height);
  put(16, width);
  put(76, 32);   // pixel format size
  put(80, 0x4);  // a FourCC
  s.replace(84, 4, "DXT1");
  put(108, 0x1000);  // a texture
  const uint32_t blocks = ((width + 3) / 4) * ((height + 3) / 4);
  s.append(blocks * 8, '\0');
  return s;
}

}  // namespace meshtest
