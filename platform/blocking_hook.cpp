/*
 * Keeps one record per thread of the hook, the innermost scope and the blocking call's state, so
 * threads need no locking between them. A BlockingCall claims the record, and its runHook() runs
 * the scope's hook or else the installed one. CancelBlockingCall() only sets a flag there, which
 * runHook() turns into ECANCELED.
 */
#include "platform/blocking_hook.h"

#include <errno.h>

#include "platform/blocking_call.h"

namespace platform {
namespace {

// Each thread waits on its own sockets with its own hook.
struct ThreadWaits {
    BlockingHook installedHook = nullptr;
    BlockingScope* scope = nullptr;
    bool blocking = false;
    bool cancelled = false;
};
thread_local ThreadWaits waits;

int RunThreadHook() {
    if (waits.scope) {
        return waits.scope->runHook();
    }
    return waits.installedHook ? waits.installedHook() : 0;
}

}  // namespace

BlockingHook SetBlockingHook(BlockingHook hook) {
    BlockingHook previous = waits.installedHook;
    waits.installedHook = hook;
    return previous;
}

void UnhookBlockingHook() {
    waits.installedHook = nullptr;
}

BlockingHook InstalledBlockingHook() {
    return waits.installedHook;
}

bool CancelBlockingCall() {
    if (!waits.blocking) {
        return false;
    }
    waits.cancelled = true;
    return true;
}

BlockingScope::BlockingScope(Hook hook, void* context, Clock::time_point deadline)
    : hook_(hook), context_(context), deadline_(deadline), outer_(waits.scope) {
    waits.scope = this;
}

BlockingScope::~BlockingScope() {
    waits.scope = outer_;
}

const BlockingScope* BlockingScope::Current() {
    return waits.scope;
}

SocketsVersion StartupSockets() {
    return {2, 2};
}

void CleanupSockets() {
    UnhookBlockingHook();
}

// A refused call changes neither flag, here or in its destructor, so the call already waiting
// keeps its claim and any pending cancellation.
BlockingCall::BlockingCall() : started_(!waits.blocking) {
    if (started_) {
        waits.blocking = true;
        waits.cancelled = false;
    } else {
        errno = EINPROGRESS;
    }
}

BlockingCall::~BlockingCall() {
    if (started_) {
        waits.blocking = false;
        waits.cancelled = false;
    }
}

bool BlockingCall::runHook() {
    while (!waits.cancelled && RunThreadHook()) {
    }
    // Tested again because a hook may cancel and then return 0, which ends the loop just as
    // finished work does.
    if (waits.cancelled) {
        errno = ECANCELED;
        return false;
    }
    return true;
}

}  // namespace platform
