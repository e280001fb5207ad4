/*
 * Holds the process's one hook and the state of its single blocking call. A BlockingCall claims
 * that state for its lifetime, and CancelBlockingCall only raises a flag, which runHook turns into
 * ECANCELED.
 */
#include "platform/blocking_hook.h"

#include <errno.h>

#include "platform/blocking_call.h"

namespace platform {
namespace {

BlockingHook installedHook = nullptr;
bool blocking = false;
bool cancelled = false;

}  // namespace

BlockingHook SetBlockingHook(BlockingHook hook) {
    BlockingHook previous = installedHook;
    installedHook = hook;
    return previous;
}

void UnhookBlockingHook() {
    installedHook = nullptr;
}

bool CancelBlockingCall() {
    if (!blocking) {
        return false;
    }
    cancelled = true;
    return true;
}

SocketsVersion StartupSockets() {
    return {2, 2};
}

void CleanupSockets() {
    UnhookBlockingHook();
}

BlockingCall::BlockingCall() : started_(!blocking) {
    if (started_) {
        blocking = true;
        cancelled = false;
    } else {
        errno = EINPROGRESS;
    }
}

BlockingCall::~BlockingCall() {
    // A refused nested call must not clear the flags of the call it interrupted.
    if (started_) {
        blocking = false;
        cancelled = false;
    }
}

bool BlockingCall::runHook() {
    // The hook pointer is read on each pass, so a hook may remove itself.
    while (!cancelled && installedHook && installedHook()) {
    }
    if (cancelled) {
        errno = ECANCELED;
        return false;
    }
    return true;
}

}  // namespace platform
