// Where kq2sim finds the simulator's root folder when no --root is given.
#pragma once

#include <filesystem>

namespace runner {

// The root folder for an executable in `exe_dir`: that folder itself when it holds Config/ (an installed
// stand-in, whose program sits in its root folder as the simulator's does), else the root folder the build
// assembles beside the program's build folder (<build>/root for <build>/app/kq2sim). When neither is there,
// `exe_dir`, so that what is missing is named under the folder a user would look in.
std::filesystem::path FindRootFolder(const std::filesystem::path &exe_dir);

// FindRootFolder for the running executable.
std::filesystem::path DefaultRootFolder();

}  // namespace runner
