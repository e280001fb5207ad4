// Starting other programs.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts program with arguments (argv[1] on), detached: in a session of its
// own, so that it outlives the caller and leaves no zombie behind. No shell
// is involved: every argument reaches the program as it is. A program name
// without "/" is looked up in PATH. False when it could not be started
// (errno tells why).
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace platform
