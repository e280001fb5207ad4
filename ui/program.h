// The windowed program from start-up to shutdown.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/blocking_hook.h"

namespace gtrx {

// What start-up takes from its surroundings; tests replace parts of it.
struct ProgramServices {
    // Where the network library is looked for, in order.
    std::vector<std::string> libraryCandidates;
    // Starts the socket layer: its version, or nothing when it cannot start.
    std::function<std::optional<platform::SocketsVersion>()> startSockets;
    // The settings store's directory; empty for the default one.
    std::string configDirectory;

    // The program's own: the library beside the executable, the platform's
    // sockets, the user's settings.
    static ProgramServices Defaults();
};

// Binds and starts everything in order, asks for an e-mail address while
// none is known, runs the main window until Exit and takes everything down
// again, saving the settings last. Returns the exit code: the main window's,
// or 1 when start-up failed (after its one message) or the settings could
// not be saved. Needs the dialog backend that shows the windows installed.
int RunWindowedProgram(const ProgramServices& services);

}  // namespace gtrx
