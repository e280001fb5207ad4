// gtxview with windows: one window per opened infobase, and the help service.
#pragma once

#include <string>
#include <vector>

namespace gtrx {

// Opens a window for each file (a file that cannot be read is told in a
// message box), or without files the infobase left last, and serves the help service when no other
// program does. helpMode: started by the program for its help; no window is needed at the start,
// and the viewer ends when its last window closes (or when no help request opened one within a
// minute). Returns the exit status.
int RunViewerApp(const std::vector<std::string>& files, bool helpMode);

}  // namespace gtrx
