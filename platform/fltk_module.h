// Loading the FLTK dialog backend, which lives in a module of its own so that
// only the windowed program maps the toolkit and the X libraries.
#pragma once

#include <string>

namespace platform {

// The module's file name, built beside the programs.
inline constexpr char kFltkModuleName[] = "libgtrx_fltk.so";

// Loads directory + kFltkModuleName and installs its backend (see
// GtrxInstallFltkBackend). False when no display can be opened, or when the
// module cannot be loaded, in which case *problem says why. The module stays
// loaded for the rest of the program once its backend is installed.
bool LoadFltkBackend(const std::string& directory, std::string* problem);

}  // namespace platform
