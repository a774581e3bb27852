// The stand-in graphics client: a module "D3D9Client.dll" in the registry whose
// only export is gcClientID, returning the client's four-character id. That is
// all a vessel asks of a graphics client with its own API: whether one runs.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace sim {

class GraphicsClient {
 public:
  static constexpr const char *kModuleName = "D3D9Client.dll";
  // 'D3D9' as the client's four-character constant: first character in the top byte.
  static constexpr DWORD kClientId = (DWORD('D') << 24) | (DWORD('3') << 16) | (DWORD('D') << 8) | DWORD('9');

  explicit GraphicsClient(bool present) : present_(present) {}
  bool present() const { return present_; }

  // The export table of the client module: name -> entry point.
  static std::vector<std::pair<std::string, FARPROC>> Exports();

 private:
  bool present_;
};

}  // namespace sim
