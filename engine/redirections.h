// Following HTTP redirections in the run, each hop checked as a link is.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/url_entry.h"

namespace gtrx {

struct RetrievalRun;

// The longest chain of redirections followed from one URL.
inline constexpr int kMaxRedirections = 10;

// How a fetch that redirections may lead on ended.
enum class FetchEnd {
    Fetched,    // the caller's record holds the document of the chain's last URL
    Failed,     // the last request failed, or the chain went wrong (logged)
    Refused,    // a redirection went where the run may not go (logged)
    Duplicate,  // a redirection went to a document the run lists already (logged)
    Cancelled,  // Cancel was confirmed while waiting for a server
};

struct RedirectedFetch {
    FetchEnd end = FetchEnd::Failed;
    // The URLs requested after the first, in order, at the first one's level.
    std::vector<UrlEntry> hops;
    // Of a failed fetch, the URL whose server was asked last: the page
    // requested, or the target whose robots file was asked for.
    UrlEntry lastAsked;
};

// Makes the request of one URL into the caller's record; whether it
// delivered a document.
using Request = std::function<bool(UrlEntry& url)>;

// Whether a redirection from may go on to target: none to follow it,
// else how the fetch ends (after logging why).
using HopCheck =
    std::function<std::optional<FetchEnd>(const UrlEntry& from, const UrlEntry& target)>;

// Requests entry and, while the server answers with a redirection (301, 302,
// 303, 307 or 308), the location it names (resolved against the URL that
// redirected), each request on its server's politeness clock. A location
// that names no URL, a loop and more than kMaxRedirections hops fail the
// fetch; any other hop goes only where check lets it.
RedirectedFetch FetchFollowingRedirections(RetrievalRun& run, const UrlEntry& entry,
                                           const Request& request, const HopCheck& check);

// The checks of a redirection of a listed document, as a link would be
// checked: http or https only, never a port of another service, a server
// and a URL within the run's bounds (a start or project-file URL, at level 0,
// makes the servers it is redirected to origin servers, and their
// directories start directories), not given up, and its
// robots file (fetched first when not known yet) allowing the target; a
// target already listed is a duplicate, unless it is the document itself
// (a loop, which fails).
std::optional<FetchEnd> CheckDocumentHop(RetrievalRun& run, const UrlEntry& document,
                                         const UrlEntry& from, const UrlEntry& target);

// Whether a redirection may go to target at all: an http or https URL on no
// port of another service. Logs the refusal (message 142) when not.
bool MayRedirectTo(RetrievalRun& run, const UrlEntry& from, const UrlEntry& target);

}  // namespace gtrx
