// The entry points of the network library that the program calls: the
// seven of a run, the CA file that https trusts, and the HTTP status of the
// latest request, which tells an error reply (kept whole, header included)
// from a document.
#pragma once

#include "netlib/trovel32.h"

namespace gtrx {

struct NetLibraryEntryPoints {
    SetProgressMeterHwndFunction SetProgressMeterHwnd = nullptr;
    GoGetThisURLFunction GoGetThisURL = nullptr;
    GoGetThisURLbyProxyFunction GoGetThisURLbyProxy = nullptr;
    AbortFunction Abort = nullptr;
    StartupTrovelFunction StartupTrovel = nullptr;
    ShutdownTrovelFunction ShutdownTrovel = nullptr;
    SetUserAgentFunction SetUserAgent = nullptr;
    SetCAFileFunction SetCAFile = nullptr;
    UtlGetLastHttpStatusFunction UtlGetLastHttpStatus = nullptr;
};

}  // namespace gtrx
