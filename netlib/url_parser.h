// Parsing a URL into a FetchRecord, the proxy rewrite and the news server
// setting.
#pragma once

#include <string_view>

#include "netlib/trovel32.h"

namespace trovel {

class Session;

// Longest texts accepted, without terminator.
constexpr size_t kMaxUrlLength = 256;
constexpr size_t kMaxSchemeLength = 11;
constexpr size_t kMaxHostLength = 63;
constexpr size_t kMaxSelectorLength = 256;
constexpr size_t kMaxPortLength = 7;
constexpr size_t kMaxProxyLength = 256;
constexpr size_t kMaxNewsServerLength = 63;

// Fills url, scheme, host, port, selector, internalType and nativeFileName of
// record from url; a news group URL makes its group session's current one.
// Returns 1, or 0 with the error id set (no id for an over-long port). On
// failure the record keeps what was filled before.
int ParseUrl(Session& session, std::string_view url, FetchRecord& record);

// Rewrites a parsed record to go through proxy ("host" or "host:port"): the
// proxy becomes host (and port), the whole URL the selector (for https, which
// tunnels through the proxy, the selector stays). 1, or 0 without an error
// id.
int ApplyProxy(std::string_view proxy, FetchRecord& record);

// Stores the news server used as host of every news URL: 1, or 0 when host is
// empty or longer than kMaxNewsServerLength.
int SetNewsServerName(std::string_view host);

}  // namespace trovel
