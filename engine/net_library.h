// The entry points of the network library that the program calls: the
// seven of a run, the CA file that https trusts, and the HTTP status and
// header fields of the latest request, which tell an error reply (kept
// whole, header included) from a document, and where it was redirected.
#pragma once

#include <cstdint>

#include "netlib/trovel32.h"

namespace gtrx {

// Error ids of the library that the program acts on.
inline constexpr uint32_t kLibraryErrorConnect = 1;
inline constexpr uint32_t kLibraryErrorResolve = 2;
inline constexpr uint32_t kLibraryErrorRetrieve =
    4;  // the general failure, which the run reports itself
inline constexpr uint32_t kLibraryErrorFtpLogin = 7;
inline constexpr uint32_t kLibraryErrorNewsConnect = 21;

// Whether library error id means that the host did not answer, which allows
// the fetch's retry and counts against the host.
inline bool MeansHostDidNotAnswer(uint32_t id) {
    return id == kLibraryErrorConnect || id == kLibraryErrorResolve ||
           id == kLibraryErrorFtpLogin || id == kLibraryErrorNewsConnect;
}

struct NetLibraryEntryPoints {
    SetProgressMeterHwndFunction SetProgressMeterHwnd = nullptr;
    GoGetThisURLFunction GoGetThisURL = nullptr;
    GoGetThisURLbyProxyFunction GoGetThisURLbyProxy = nullptr;
    AbortFunction Abort = nullptr;
    StartupTrovelFunction StartupTrovel = nullptr;
    ShutdownTrovelFunction ShutdownTrovel = nullptr;
    SetUserAgentFunction SetUserAgent = nullptr;
    SetCAFileFunction SetCAFile = nullptr;
    SetFollowRedirectionsFunction SetFollowRedirections = nullptr;
    SetRequestHeadersFunction SetRequestHeaders = nullptr;
    UtlGetLastHttpStatusFunction UtlGetLastHttpStatus = nullptr;
    UtlGetLastHttpFieldFunction UtlGetLastHttpField = nullptr;
};

}  // namespace gtrx
