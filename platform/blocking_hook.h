// The blocking hook: what runs while a blocking socket call waits.
//
// One hook per thread, as the program installs it around its fetches. The
// socket calls of platform/socket.h wait in short slices and run the hook
// between them until it returns 0. Only one blocking call is in progress on a
// thread at a time; CancelBlockingCall(), typically called from inside the
// hook, makes it fail at once with ECANCELED.
#pragma once

#include <chrono>

namespace platform {

// Returns nonzero when it did some work (dispatched a message) and wants to be
// called again before the wait goes on.
using BlockingHook = int (*)();

// Installs hook for the calling thread and returns the one it replaces
// (nullptr when none).
BlockingHook SetBlockingHook(BlockingHook hook);
void UnhookBlockingHook();
// The hook installed on the calling thread, or nullptr.
BlockingHook InstalledBlockingHook();

// Makes the calling thread's waiting call fail with ECANCELED before it
// touches its socket again, so the caller may close that socket right away.
// False when no call was waiting.
bool CancelBlockingCall();

// While a scope lives, the waits of its thread run its hook (given context)
// in place of the installed one, and fail with ETIMEDOUT once its deadline
// has passed, also when data keeps arriving. Scopes nest: the innermost one
// counts. A scope must end on the thread that made it, in reverse order.
class BlockingScope {
  public:
    using Clock = std::chrono::steady_clock;
    using Hook = int (*)(void* context);

    BlockingScope(Hook hook, void* context, Clock::time_point deadline = Clock::time_point::max());
    ~BlockingScope();
    BlockingScope(const BlockingScope&) = delete;
    BlockingScope& operator=(const BlockingScope&) = delete;

    // The scope of the calling thread, or nullptr.
    static const BlockingScope* Current();

    int runHook() const { return hook_(context_); }
    Clock::time_point deadline() const { return deadline_; }

  private:
    Hook hook_;
    void* context_;
    Clock::time_point deadline_;
    BlockingScope* outer_;
};

// The version the socket layer reports to the program's start-up check.
struct SocketsVersion {
    int major;
    int minor;
};
SocketsVersion StartupSockets();
// Removes the blocking hook; sockets need no other clean-up here.
void CleanupSockets();

}  // namespace platform
