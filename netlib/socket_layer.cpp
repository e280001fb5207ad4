/*
 * Makes, uses and closes the TCP connections held in a TransactionContext. T_Connect turns a
 * record's host and port into an address, opens a socket and connects it; T_Listen and then
 * T_Accept obtain a connection that the peer opens instead. The sending functions go through
 * SendOnConnection, which picks TLS or the plain socket, so they need not know which one is in
 * use. A socket of -1 means no connection, and T_Close may set it while a blocking call is still
 * in progress. The session carries the host name cache from one connect to the next.
 */
#include "netlib/socket_layer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "netlib/bounded_text.h"
#include "netlib/errors.h"
#include "netlib/reporting.h"
#include "netlib/session.h"
#include "netlib/text_helpers.h"
#include "netlib/tls_layer.h"
#include "platform/blocking_hook.h"
#include "platform/socket.h"

namespace trovel {
namespace {

// Both sizes are upper limits: the last piece of a text and the last block of a file are usually
// shorter.
constexpr size_t kSendPiece = 80;
constexpr size_t kFileBlock = 512;

// Tries the cheapest source first: a dotted address needs no lookup and never enters the cache,
// then comes the single cached name, then the system resolver. Only a successful lookup replaces
// the cached entry, so a failed one leaves the previous host usable.
bool ResolveHost(Session& session, const char* host, in_addr* address) {
    HostNameCache& hostNameCache = session.hostNames;
    Trace(TraceKind::kSocket, "Resolving host name: %s", host);
    if (inet_pton(AF_INET, host, address) == 1) {
        return true;
    }
    // An empty cached name means that nothing has been stored yet. The comparison is exact, so the
    // same host in other letter case is looked up again.
    if (hostNameCache.name[0] && strcmp(host, hostNameCache.name) == 0) {
        *address = hostNameCache.address;
        Trace(TraceKind::kSocket, "%s found in hostname cache", host);
        return true;
    }
    addrinfo hints{};
    // Restricting the answer to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &answer) != 0 || !answer) {
        return ReportError(session, kErrResolveHost);
    }
    *address = reinterpret_cast<const sockaddr_in*>(answer->ai_addr)->sin_addr;
    // The address has been copied out by now; answer must not be read after this call.
    freeaddrinfo(answer);
    CopyText(hostNameCache.name, host);
    hostNameCache.address = *address;
    Trace(TraceKind::kSocket, "Adding %s to hostname cache", host);
    return true;
}

// The port number in network order, or 0 after reporting the failure.
in_port_t ResolvePort(Session& session, const FetchRecord& record) {
    std::string_view port = FieldText(record.port);
    if (!port.empty()) {
        Trace(TraceKind::kSocket, "Port: %s.", record.port);
        std::optional<uint16_t> number = PortNumber(port);
        if (!number) {
            return ReportError(session, kErrConnect);
        }
        // PortNumber refuses 0, so a valid port can't be mistaken for the 0 that signals failure.
        return htons(*number);
    }
    Trace(TraceKind::kSocket, "Resolving service name: %s", record.scheme);
    // Service names are looked up ignoring case, so that mail's scheme "SMTP"
    // finds the "smtp" service.
    std::string name = Lowered(FieldText(record.scheme));
    const servent* service = getservbyname(name.c_str(), "tcp");
    if (!service) {
        return ReportError(session, kErrResolveService);
    }
    // s_port is already in network order; another htons would swap its bytes on a little-endian
    // machine.
    return static_cast<in_port_t>(service->s_port);
}

// Sends length bytes of text; the trace line shows shownText in their place
// when one is given.
bool SendPiece(TransactionContext& context, const char* text, size_t length,
               const char* shownText = nullptr) {
    // A send that takes fewer bytes than asked counts as a failure; the rest is not retried.
    if (SendOnConnection(context, text, length) != static_cast<ssize_t>(length)) {
        return ReportError(*context.session, kErrSocket);
    }
    if (shownText) {
        Trace(TraceKind::kTransactions, "Send: %s", shownText);
    } else {
        // The explicit length is needed because a piece from T_SendInPieces is not terminated
        // where it ends.
        Trace(TraceKind::kTransactions, "Send: %.*s", static_cast<int>(length), text);
    }
    return true;
}

}  // namespace

// The whole text must be digits: "80" gives 80 and "00080" does too, while "80a" fails because
// parsing stops before the end, "65536" is out of range and "000080" has more than five
// characters.
std::optional<uint16_t> PortNumber(std::string_view text) {
    unsigned number = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || text.size() > 5 || stop != end || error != std::errc() || number == 0 ||
        number > 65535) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(number);
}

int T_Connect(TransactionContext& context, const FetchRecord& record) {
    context.address = {};
    context.address.sin_family = AF_INET;
    char host[sizeof record.host];
    CopyText(host, FieldText(record.host));
    if (!ResolveHost(*context.session, host, &context.address.sin_addr)) {
        return 0;
    }
    context.address.sin_port = ResolvePort(*context.session, record);
    if (context.address.sin_port == 0) {
        return 0;
    }
    context.socket = platform::OpenStreamSocket();
    if (context.socket < 0) {
        // Any negative result becomes exactly -1, the value that the other functions compare with.
        context.socket = -1;
        return ReportError(*context.session, kErrSocket);
    }
    Trace(TraceKind::kSocket, "Created socket: %d.", context.socket);
    Trace(TraceKind::kSocket, "Trying to connect to host %s on socket %d ", host, context.socket);
    // Remembers the number because context.socket may change during the connect; comparing the two
    // afterwards prevents closing the same socket twice.
    int socket = context.socket;
    if (!platform::ConnectSocket(socket, context.address)) {
        ReportError(*context.session, kErrConnect);
        // An Abort during the wait has closed it already.
        if (context.socket == socket) {
            platform::CloseSocket(socket);
            context.socket = -1;
        }
        return 0;
    }
    Trace(TraceKind::kSocket, "OK! Connected to host %s on socket: %d", host, context.socket);
    return 1;
}

int T_Send(TransactionContext& context, const char* text) {
    if (context.socket == -1) {
        return ReportError(*context.session, kErrSocket);
    }
    return SendPiece(context, text, strlen(text));
}

// shownText must not be null: SendPiece would then trace text itself.
int T_SendMasked(TransactionContext& context, const char* text, const char* shownText) {
    if (context.socket == -1) {
        return ReportError(*context.session, kErrSocket);
    }
    return SendPiece(context, text, strlen(text), shownText);
}

int T_SendInPieces(TransactionContext& context, const char* text) {
    if (context.socket == -1) {
        return ReportError(*context.session, kErrSocket);
    }
    size_t left = strlen(text);
    // A text of 200 characters goes out as 80, 80 and 40. The test comes last, so an empty text
    // still makes one pass with a length of 0.
    do {
        size_t piece = std::min(left, kSendPiece);
        if (!SendPiece(context, text, piece)) {
            return 0;
        }
        text += piece;
        left -= piece;
    } while (left > 0);
    return 1;
}

int T_SendFile(TransactionContext& context, const char* path) {
    // Reset before the first check, so that an early failure does not leave the count of an
    // earlier transfer behind.
    context.byteCount = 0;
    context.file = -1;
    if (context.socket == -1) {
        return ReportError(*context.session, kErrSocket);
    }
    context.file = open(path, O_RDONLY | O_CLOEXEC);
    if (context.file < 0) {
        context.file = -1;
        return ReportError(*context.session, kErrTempFile);
    }
    for (;;) {
        char block[kFileBlock];
        ssize_t count = read(context.file, block, sizeof block);
        // End of file (0) and a read error (-1) both close the file here; only the error makes the
        // result 0.
        if (count <= 0) {
            bool closed = close(context.file) == 0;
            context.file = -1;
            if (count < 0) {
                return ReportError(*context.session, kErrTempFile);
            }
            if (!closed) {
                ReportError(*context.session, kErrTempFile);
            }
            Trace(TraceKind::kSocket, "Total bytes sent: %lu",
                  static_cast<unsigned long>(context.byteCount));
            return 1;
        }
        // The socket is tested again for each block, since it may have been closed during the
        // previous send. byteCount grows only after a whole block went out: a file of 1300 bytes
        // counts 512, 1024, 1300.
        if (context.socket == -1 || SendOnConnection(context, block, count) != count) {
            close(context.file);
            context.file = -1;
            return ReportError(*context.session, kErrSendOnSocket);
        }
        context.byteCount += static_cast<uint32_t>(count);
        Trace(TraceKind::kSocket, "Bytes sent: %d ", static_cast<int>(count));
    }
}

int T_Listen(TransactionContext& control, TransactionContext& listen, char* portText) {
    listen.address = {};
    listen.address.sin_family = AF_INET;
    // Port 0 lets the system choose a free port, which getsockname reads back below.
    listen.address.sin_port = 0;
    listen.address.sin_addr.s_addr = htonl(INADDR_ANY);
    listen.socket = platform::OpenStreamSocket();
    if (listen.socket < 0) {
        listen.socket = -1;
        return ReportError(*listen.session, kErrListenSocket);
    }
    Trace(TraceKind::kSocket, "Created Listen socket: %d", listen.socket);
    int reuse = 1;
    // Failing to set this option is only traced; listening can go on without it.
    if (setsockopt(listen.socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) {
        Trace(TraceKind::kSocket, "Note: setsockopt() failed with WSAGetLastError() code %d",
              errno);
    }
    if (bind(listen.socket, reinterpret_cast<const sockaddr*>(&listen.address),
             sizeof listen.address) != 0) {
        return ReportError(*listen.session, kErrBindSocket);
    }
    Trace(TraceKind::kSocket, "Binding socket: %d", listen.socket);
    // A backlog of 1 is enough, as T_Accept takes one connection and closes the listening socket.
    if (::listen(listen.socket, 1) != 0) {
        ReportError(*listen.session, kErrListenSocket);
        T_Close(listen);
        return 0;
    }
    Trace(TraceKind::kSocket, "Listening on socket: %d", listen.socket);

    // The address comes from the control connection and the port from the listening socket, which
    // is bound to INADDR_ANY and so has no specific address to announce.
    sockaddr_in local{};
    sockaddr_in listening{};
    socklen_t length = sizeof local;
    socklen_t listeningLength = sizeof listening;
    if (control.socket == -1 ||
        getsockname(control.socket, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        getsockname(listen.socket, reinterpret_cast<sockaddr*>(&listening), &listeningLength) !=
            0) {
        return ReportError(*listen.session, kErrSocket);
    }
    // Both fields are in network order, so reading them byte by byte gives the high byte first:
    // port 50000 becomes "195,80", as 195 * 256 + 80 = 50000.
    const auto* address = reinterpret_cast<const unsigned char*>(&local.sin_addr.s_addr);
    const auto* port = reinterpret_cast<const unsigned char*>(&listening.sin_port);
    // The longest result is six numbers of three digits and five commas, 23 characters, which with
    // the terminator fills the 24 bytes exactly.
    snprintf(portText, 24, "%u,%u,%u,%u,%u,%u", address[0], address[1], address[2], address[3],
             port[0], port[1]);
    return 1;
}

int T_Accept(TransactionContext& listen, TransactionContext& data) {
    Trace(TraceKind::kSocket, "Listen socket %d blocking to accept()", listen.socket);
    int accepted =
        listen.socket == -1 ? -1 : platform::AcceptOnSocket(listen.socket, &data.address);
    if (accepted < 0) {
        return ReportError(*listen.session, kErrAccept);
    }
    data.socket = accepted;
    Trace(TraceKind::kSocket, "DTP socket %d accept()ed new connection from Listen socket %d",
          data.socket, listen.socket);
    T_Close(listen);
    return 1;
}

// The TLS session ends while the socket is still open, and the socket becomes -1 last. A repeated
// call therefore finds no socket to close.
void T_Close(TransactionContext& context) {
    Trace(TraceKind::kSocket, "Closing active Transaction Context: %s", context.name);
    platform::CancelBlockingCall();
    EndTls(context);
    if (context.socket != -1) {
        Trace(TraceKind::kSocket, "Shutdown on socket: %d", context.socket);
        Trace(TraceKind::kSocket, "Close socket: %d", context.socket);
        platform::CloseSocket(context.socket);
    }
    context.socket = -1;
}

ssize_t SendOnConnection(TransactionContext& context, const void* data, size_t size) {
    return context.tls ? TlsSend(context, data, size)
                       : platform::SendOnSocket(context.socket, data, size);
}

ssize_t RecvOnConnection(TransactionContext& context, void* buffer, size_t size) {
    return context.tls ? TlsRecv(context, buffer, size)
                       : platform::RecvOnSocket(context.socket, buffer, size);
}

// The caller must read errno before making another call that could change it, because -1 alone
// does not tell an empty connection from a broken one.
ssize_t RecvWithoutWaiting(TransactionContext& context, void* buffer, size_t size) {
    return context.tls ? TlsRecvWithoutWaiting(context, buffer, size)
                       : recv(context.socket, buffer, size, MSG_DONTWAIT);
}

int T_GetLocalAddress(TransactionContext& context, char* address) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (context.socket == -1 ||
        getsockname(context.socket, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        !inet_ntop(AF_INET, &local.sin_addr, address, INET_ADDRSTRLEN)) {
        return ReportError(*context.session, kErrSocket);
    }
    return 1;
}

}  // namespace trovel
