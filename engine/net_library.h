// The entry points of the network library that the program calls: start-up
// and shutdown, the user agent and the CA file that https trusts, and the
// sessions a run fetches on (each keeps its connection to its server), on
// the thread of the user interface or on threads that fetch ahead of it.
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
// A request's header lines were refused; nothing was sent.
inline constexpr uint32_t kLibraryErrorHeaderLines = 57;

// Whether library error id means that the host did not answer, which allows
// the fetch's retry and counts against the host.
inline bool MeansHostDidNotAnswer(uint32_t id) {
    return id == kLibraryErrorConnect || id == kLibraryErrorResolve ||
           id == kLibraryErrorFtpLogin || id == kLibraryErrorNewsConnect;
}

struct NetLibraryEntryPoints {
    StartupTrovelFunction StartupTrovel = nullptr;
    ShutdownTrovelFunction ShutdownTrovel = nullptr;
    SetUserAgentFunction SetUserAgent = nullptr;
    SetCAFileFunction SetCAFile = nullptr;
    TrovelOpenSessionFunction TrovelOpenSession = nullptr;
    TrovelCloseSessionFunction TrovelCloseSession = nullptr;
    TrovelSessionFetchFunction TrovelSessionFetch = nullptr;
    TrovelAbortSessionFunction TrovelAbortSession = nullptr;
    TrovelSessionHttpFieldFunction TrovelSessionHttpField = nullptr;
    TrovelSetSessionProgressWindowFunction TrovelSetSessionProgressWindow = nullptr;
    TrovelSetSessionBlockingHookFunction TrovelSetSessionBlockingHook = nullptr;
    TrovelSetSessionProgressCallbackFunction TrovelSetSessionProgressCallback = nullptr;
};

}  // namespace gtrx
