/*
 * Builds a one-entry export table through which a caller can obtain the client's id.
 */
#include "sim/platform/graphics.h"

namespace sim {

namespace {
DWORD gcClientID() { return GraphicsClient::kClientId; }
}  // namespace

std::vector<std::pair<std::string, FARPROC>> GraphicsClient::Exports() {
  return {{"gcClientID", reinterpret_cast<FARPROC>(&gcClientID)}};
}

}  // namespace sim
