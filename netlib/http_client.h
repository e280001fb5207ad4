// The HTTP client: one request per fresh connection, the response stored in
// record.resultFile, whose header stays out of the file when the body is
// what the library keeps.
#pragma once

#include <stdint.h>

#include "netlib/trovel32.h"

namespace trovel {

class Session;

// Fetches record.selector from record.host and port. 1 when a response
// arrived (whatever its status; an unaccepted one is kept whole with its
// header), 0 with error 4 when the transfer failed. Follows 301 and 302
// as a new transaction of the session, at most kMaxRedirections deep.
// An https URL is fetched over TLS, its server's certificate verified.
int HttpGet(Session& session, FetchRecord& record);

// HttpGet through the proxy in record.host and port: an https URL through a
// tunnel (CONNECT) to its server, any other one by asking the proxy for it.
int HttpGetThroughProxy(Session& session, FetchRecord& record);

// The same with a HEAD request, for the header fields only: the response
// file is deleted and resultFile emptied.
int HttpHead(Session& session, FetchRecord& record);

// Posts data (mode 1: the contents of the file at path data; otherwise the
// text data) as form data. 0 with error 24 on failure.
int HttpPost(Session& session, FetchRecord& record, const char* data, uint32_t mode);

constexpr int kMaxRedirections = 10;

}  // namespace trovel
