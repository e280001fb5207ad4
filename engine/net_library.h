// The entry points of the network library that the program calls.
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
};

}  // namespace gtrx
