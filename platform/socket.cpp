/*
 * Runs stream socket operations on non-blocking descriptors while appearing to block. Connecting,
 * sending, receiving and accepting try the system call first and enter a shared wait loop only
 * when it cannot proceed. That loop polls in short slices, runs the hook between them, and obeys
 * both the caller's timeout and the thread's blocking scope. Data that is ready at once is
 * therefore returned without the hook or the deadline being consulted.
 */
#include "platform/socket.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/blocking_call.h"
#include "platform/blocking_hook.h"

namespace platform {
namespace {

// Short enough for the hook to keep a window responsive.
constexpr int kSliceMs = 20;

// The end of a wait of timeoutMs (< 0: none) that starts now, or of the
// thread's blocking scope when that comes first.
std::chrono::steady_clock::time_point WaitEnd(int timeoutMs) {
    const BlockingScope* scope = BlockingScope::Current();
    // The latest time point stands for no limit, so the slice computation needs no separate case.
    auto end = scope ? scope->deadline() : std::chrono::steady_clock::time_point::max();
    if (timeoutMs >= 0) {
        end =
            std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
    }
    return end;
}

bool ScopeExpired() {
    const BlockingScope* scope = BlockingScope::Current();
    return scope && std::chrono::steady_clock::now() >= scope->deadline();
}

// Waits for events on socket in slices, running the hook between them.
WaitResult WaitFor(int socket, short events, int timeoutMs) {
    BlockingCall call;
    if (!call.started()) {
        return WaitResult::kFailed;
    }
    auto end = WaitEnd(timeoutMs);
    for (;;) {
        if (ScopeExpired()) {
            errno = ETIMEDOUT;
            return WaitResult::kFailed;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // Clamping comes before the narrowing to int, since an unlimited wait leaves a count far
        // beyond its range. With 50 ms left, the slices are about 20, 20 and 10 ms.
        int slice = static_cast<int>(std::clamp<int64_t>(left.count(), 0, kSliceMs));
        pollfd entry{socket, events, 0};
        int ready = poll(&entry, 1, slice);
        // Errors and hang-ups also make poll return a positive count, so ready means only that the
        // next call will not block; that call reports the actual outcome.
        if (ready > 0) {
            return WaitResult::kReady;
        }
        if (ready < 0 && errno != EINTR) {
            return WaitResult::kFailed;
        }
        // Checked again before the timeout, because end may be the scope's own deadline, which
        // must give ETIMEDOUT rather than kTimedOut.
        if (ScopeExpired()) {
            errno = ETIMEDOUT;
            return WaitResult::kFailed;
        }
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= end) {
            return WaitResult::kTimedOut;
        }
        if (!call.runHook()) {
            return WaitResult::kFailed;
        }
    }
}

// An interrupted call counts as one that would block: the caller waits for readiness and tries
// again.
bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

int OpenStreamSocket() {
    return socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

bool ConnectSocket(int socket, const sockaddr_in& peer) {
    if (connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
        return true;
    }
    if (errno != EINPROGRESS) {
        return false;
    }
    if (WaitFor(socket, POLLOUT, -1) != WaitResult::kReady) {
        return false;
    }
    // Writability only says that the attempt has finished. SO_ERROR holds its result, which is
    // copied to errno for the caller.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return false;
    }
    errno = error;
    return error == 0;
}

ssize_t SendOnSocket(int socket, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    size_t sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE that could end the process.
        ssize_t count = send(socket, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += static_cast<size_t>(count);
        } else if (count < 0 && WouldBlock(errno)) {
            if (WaitFor(socket, POLLOUT, -1) != WaitResult::kReady) {
                break;
            }
        } else {
            break;
        }
    }
    // A partial send counts as progress: if 3000 of 8000 bytes went out before a failure, 3000 is
    // returned, so callers must compare the result with size.
    return sent > 0 || size == 0 ? static_cast<ssize_t>(sent) : -1;
}

ssize_t RecvOnSocket(int socket, void* buffer, size_t size) {
    for (;;) {
        ssize_t count = recv(socket, buffer, size, 0);
        if (count >= 0 || !WouldBlock(errno)) {
            return count;
        }
        if (WaitFor(socket, POLLIN, -1) != WaitResult::kReady) {
            return -1;
        }
    }
}

int AcceptOnSocket(int listenSocket, sockaddr_in* peer) {
    for (;;) {
        socklen_t length = sizeof(sockaddr_in);
        // On Linux an accepted socket does not inherit the listener's non-blocking flag, so it is
        // requested here.
        int accepted = accept4(listenSocket, reinterpret_cast<sockaddr*>(peer),
                               peer ? &length : nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted >= 0 || !WouldBlock(errno)) {
            return accepted;
        }
        if (WaitFor(listenSocket, POLLIN, -1) != WaitResult::kReady) {
            return -1;
        }
    }
}

WaitResult WaitReadable(int socket, int timeoutMs) {
    return WaitFor(socket, POLLIN, timeoutMs);
}

WaitResult WaitWritable(int socket, int timeoutMs) {
    return WaitFor(socket, POLLOUT, timeoutMs);
}

void CloseSocket(int socket) {
    // shutdown ends the connection even if another descriptor still refers to the socket, which
    // close alone would not do.
    shutdown(socket, SHUT_RDWR);
    close(socket);
}

}  // namespace platform
