// The FLTK dialog backend: real windows on an X display. It is built as a
// module of its own (libgtrx_fltk.so) that only the windowed program loads,
// through LoadFltkBackend, so that a batch run maps neither FLTK nor X.
#pragma once

// Opens the display named by $DISPLAY and installs the FLTK backend as the
// dialog backend and as the toolkit of the message pump, for the rest of the
// program. False, changing nothing, when no display can be opened.
extern "C" bool GtrxInstallFltkBackend();
