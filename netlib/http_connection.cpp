#include "netlib/http_connection.h"

#include <errno.h>

#include <algorithm>

#include "netlib/bounded_text.h"
#include "netlib/errors.h"
#include "netlib/http_response.h"
#include "netlib/library_state.h"
#include "netlib/reporting.h"
#include "netlib/session.h"
#include "netlib/socket_layer.h"
#include "netlib/text_helpers.h"
#include "netlib/tls_layer.h"

namespace trovel {
namespace {

// A proxy's reply to CONNECT that does not end within this many bytes is no
// reply.
constexpr size_t kMaxTunnelReply = 16 * 1024;

// The server that the URL names, also when a proxy carries the connection:
// the one its TLS session must be with.
std::string ServerName(const FetchRecord& record) {
    std::string authority = HostHeaderValue(record);
    return authority.substr(0, authority.find(':'));
}

// Which way a connection goes: to its peer (the proxy, when one carries it)
// and, for https, on to the server of its TLS session.
std::string PeerOf(const FetchRecord& record, bool throughProxy) {
    std::string peer =
        std::string(FieldText(record.host)) + ":" + std::string(FieldText(record.port));
    if (IsSecure(record)) {
        peer += (throughProxy ? " tunnel to " : " TLS with ") + HostHeaderValue(record);
    }
    return peer;
}

// Asks the proxy, connected on the context, for a tunnel to the URL's server.
bool OpenTunnel(TransactionContext& context, const FetchRecord& record) {
    std::string authority = HostHeaderValue(record);
    if (authority.find(':') == std::string::npos) {
        authority += ":443";
    }
    std::string request = "CONNECT " + authority + " HTTP/1.0\r\nHost: " + authority + "\r\n";
    if (std::string agent = Library().settings.userAgentHeader(); !agent.empty()) {
        request += agent + "\r\n";
    }
    if (!T_Send(context, (request + "\r\n").c_str())) {
        return false;
    }
    // The proxy sends nothing after its reply until the client speaks.
    std::string reply;
    char block[512];
    while (reply.find("\r\n\r\n") == std::string::npos && reply.size() < kMaxTunnelReply) {
        ssize_t count = RecvOnConnection(context, block, sizeof block);
        if (count <= 0) {
            return ReportError(*context.session, kErrProxyTunnel);
        }
        reply.append(block, static_cast<size_t>(count));
    }
    char firstLine[kFirstLineSize] = {};
    CopyText(firstLine, std::string_view(reply).substr(0, std::min(reply.find('\0'), size_t{64})));
    Trace(TraceKind::kTransactions, "Receive: %s", firstLine);
    int32_t status = 0;
    CheckStatusLine(firstLine, &status);
    if (status < 200 || status > 299 || reply.find("\r\n\r\n") == std::string::npos) {
        return ReportError(*context.session, kErrProxyTunnel);
    }
    return true;
}

// Makes the connection of an https request a TLS session with the URL's
// server, through a tunnel when it goes to a proxy.
bool MakeSecure(TransactionContext& context, const FetchRecord& record, bool throughProxy) {
    if (!IsSecure(record)) {
        return true;
    }
    if (throughProxy && !OpenTunnel(context, record)) {
        return false;
    }
    return T_StartTls(context, ServerName(record).c_str()) != 0;
}

// Whether the server has closed the kept connection (or sent something
// nobody asked for, which makes it useless) since its last response.
bool ServerLeft(TransactionContext& context) {
    char byte;
    ssize_t count = RecvWithoutWaiting(context, &byte, 1);
    return !(count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

}  // namespace

std::string HostHeaderValue(const FetchRecord& record) {
    std::string_view url = FieldText(record.url);
    size_t start = std::min(url.find(':') + 3, url.size());
    return Lowered(url.substr(start, url.find('/', start) - start));
}

bool IsSecure(const FetchRecord& record) {
    return FieldText(record.scheme) == "https";
}

HttpConnection OpenHttpConnection(Session& session, const FetchRecord& record, bool throughProxy,
                                  bool fresh) {
    TransactionContext& context = session.contexts.http;
    std::string peer = PeerOf(record, throughProxy);
    if (!fresh && context.socket != -1 && session.keptHttpPeer == peer && !ServerLeft(context)) {
        Trace(TraceKind::kSocket, "Reusing the connection to %s on socket %d", peer.c_str(),
              context.socket);
        context.file = -1;
        context.fileName[0] = '\0';
        context.byteCount = 0;
        return HttpConnection::kReused;
    }
    EndHttpExchange(session, false);
    ResetContext(context, "HTTP");
    if (!T_Connect(context, record)) {
        return HttpConnection::kNotConnected;
    }
    if (!MakeSecure(context, record, throughProxy)) {
        T_Close(context);
        return HttpConnection::kNotSecured;
    }
    session.keptHttpPeer = peer;
    return HttpConnection::kNew;
}

void EndHttpExchange(Session& session, bool keep) {
    if (keep) {
        return;
    }
    if (session.contexts.http.socket != -1) {
        T_Close(session.contexts.http);
    }
    session.keptHttpPeer.clear();
}

}  // namespace trovel
