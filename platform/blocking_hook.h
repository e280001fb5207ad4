// The blocking hook: what runs while a blocking socket call waits.
//
// One hook per process, as the program installs it around its fetches. The
// socket calls of platform/socket.h wait in short slices and run the hook
// between them until it returns 0. Only one blocking call is in progress at a
// time; CancelBlockingCall(), typically called from inside the hook, makes it
// fail at once with ECANCELED.
#pragma once

namespace platform {

// Returns nonzero when it did some work (dispatched a message) and wants to be
// called again before the wait goes on.
using BlockingHook = int (*)();

// Installs hook and returns the one it replaces (nullptr when none).
BlockingHook SetBlockingHook(BlockingHook hook);
void UnhookBlockingHook();

// Makes the waiting call fail with ECANCELED before it touches its socket
// again, so the caller may close that socket right away. False when no call
// was waiting.
bool CancelBlockingCall();

// The version the socket layer reports to the program's start-up check.
struct SocketsVersion {
    int major;
    int minor;
};
SocketsVersion StartupSockets();
// Removes the blocking hook; sockets need no other clean-up here.
void CleanupSockets();

}  // namespace platform
