// What the stand-in throws at the runner or a test that handed it something it cannot use: a malformed
// scenario or class file, a module that is missing or cannot be loaded.
#pragma once

#include <stdexcept>

namespace sim {

// "file:line: message", or just a message when no file is concerned.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace sim
