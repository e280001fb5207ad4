// gtxview --server-only: the help service without windows, for machines
// without a display and for tests.
#pragma once

namespace gtrx {

// Serves "Varox HELP" until SIGTERM or SIGINT, keeping the infobases it is
// asked to open in memory, and writes a line to standard output for each
// thing a window would have shown ("open PATH", "show PATH record N [LEVEL]
// HEADING", "raise PATH", "close PATH"; PATH empty for the viewer as a
// whole). Unregisters the service before it returns. Returns the exit
// status: 0, or 1 when the service could not be registered.
int RunHeadlessServer();

}  // namespace gtrx
