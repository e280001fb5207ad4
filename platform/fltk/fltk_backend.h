// The FLTK dialog backend: real windows on an X display.
#pragma once

namespace platform::fltk {

// Opens the display named by $DISPLAY and installs the FLTK backend as the
// dialog backend and as the toolkit of the message pump, for the rest of the
// program. False, changing nothing, when no display can be opened.
bool InstallFltkBackend();

}  // namespace platform::fltk
