// The HTTP connection of a session: opened to a server (for https a TLS
// session, through a proxy's tunnel when a proxy carries it), kept after a
// response that allows it, and used again by the next request that goes the
// same way while the server keeps it open.
#pragma once

#include <string>

#include "netlib/trovel32.h"

namespace trovel {

class Session;

// host[:port] as the URL names it, so that virtual hosts (and, through a
// proxy, the origin server) serve the right site.
std::string HostHeaderValue(const FetchRecord& record);

bool IsSecure(const FetchRecord& record);

enum class HttpConnection {
    kReused,        // the kept connection
    kNew,           // a new one
    kNotConnected,  // the socket layer reported why
    kNotSecured,    // connected, but the TLS layer (or the tunnel: 45) reported why
};

// Makes the session's HTTP context the connection for record's request: the
// kept one when it goes the same way and its server has not closed it, else a
// new one. fresh: never the kept one (for a request that must not be sent
// twice). A context that could not be made a connection is closed.
HttpConnection OpenHttpConnection(Session& session, const FetchRecord& record, bool throughProxy,
                                  bool fresh);

// After a response: keeps the connection for the next request when keep is
// true, else closes it.
void EndHttpExchange(Session& session, bool keep);

}  // namespace trovel
