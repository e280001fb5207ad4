// Blocking IPv4 stream sockets whose waits run the blocking hook
// (platform/blocking_hook.h).
//
// Sockets are plain file descriptors, created non-blocking; every operation
// below that may wait polls in short slices and calls the hook in between.
// A cancelled or failed operation returns -1 (or false) with errno set;
// ECANCELED means CancelBlockingCall() stopped it, ETIMEDOUT that the
// deadline of the thread's BlockingScope passed.
#pragma once

#include <netinet/in.h>
#include <stddef.h>
#include <sys/types.h>

namespace platform {

// A new non-blocking, close-on-exec TCP socket, or -1.
int OpenStreamSocket();

// Connects socket to peer, waiting as long as the system allows.
bool ConnectSocket(int socket, const sockaddr_in& peer);

// Sends all size bytes unless an error or a cancel stops it. Returns the
// number of bytes sent, or -1 when nothing could be sent.
ssize_t SendOnSocket(int socket, const void* data, size_t size);

// Receives up to size bytes once data is there. 0 means the peer closed the
// connection; -1 an error or a cancel.
ssize_t RecvOnSocket(int socket, void* buffer, size_t size);

// Accepts one connection on a listening socket; the new socket (non-blocking
// like the others) or -1. peer may be nullptr.
int AcceptOnSocket(int listenSocket, sockaddr_in* peer);

enum class WaitResult { kReady, kTimedOut, kFailed };
// Waits until socket is readable (data, or the peer closed). timeoutMs < 0
// waits without limit.
WaitResult WaitReadable(int socket, int timeoutMs);
// Waits until socket can take more data to send. timeoutMs < 0 waits without
// limit.
WaitResult WaitWritable(int socket, int timeoutMs);

// Shuts the socket down in both directions and closes it.
void CloseSocket(int socket);

}  // namespace platform
