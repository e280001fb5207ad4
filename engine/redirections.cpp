/*
 * Follows a document's redirections one polite request at a time and decides whether a next hop
 * may be taken. FetchFollowingRedirections sends a request, resolves the reply's location against
 * the URL just asked and consults the check before it moves on. CheckDocumentHop gives the kind of
 * answer such a check returns: nothing to go on, or the end that stops the chain. The order of its
 * tests matters, since the later ones add the host and learn its robots rules.
 */
#include "engine/redirections.h"

#include <algorithm>
#include <string>

#include "engine/polite_fetch.h"
#include "engine/retrieval_run.h"
#include "engine/robots.h"
#include "engine/run_messages.h"
#include "engine/service_ports.h"
#include "engine/url_resolution.h"
#include "foundation/error.h"

namespace gtrx {
namespace {

// The location of a redirection from from, at its level, or none.
std::optional<UrlEntry> Location(const std::string& location, const UrlEntry& from) {
    UrlEntry target;
    if (location.empty() || !TryResolveUrl(target, from.level, location, from.urlText)) {
        return std::nullopt;
    }
    return target;
}

}  // namespace

RedirectedFetch FetchFollowingRedirections(RetrievalRun& run, const UrlEntry& entry,
                                           const Request& request, const HopCheck& check) {
    RedirectedFetch result;
    UrlEntry current;
    current.level = entry.level;
    current.schemeKind = entry.schemeKind;
    current.hostName = entry.hostName;
    current.urlText = entry.urlText;
    current.hash = entry.hash;
    std::vector<std::string> seen{entry.urlText};
    for (int hop = 0;; ++hop) {
        // FetchPolitely returns false both for a failed request and for a confirmed Cancel. The
        // flag stays false only when the wait ended before a first request was made, which is what
        // counts as Cancelled.
        bool asked = false;
        bool fetched = FetchPolitely(run, current, CacheKind::Document, [&] {
            asked = true;
            return request(current);
        });
        result.end = !asked ? FetchEnd::Cancelled : fetched ? FetchEnd::Fetched : FetchEnd::Failed;
        result.lastAsked = current;
        HttpReply reply = run.network.LastHttpReply();
        // A redirecting answer is one that delivered no document, so only a Failed end is searched
        // for a location.
        if (result.end != FetchEnd::Failed || !reply.redirects()) {
            return result;
        }
        std::optional<UrlEntry> target = Location(reply.location, current);
        if (!target) {
            ReportRunMessage(run, false, IdBadRedirection, {current.urlText, reply.location});
            return result;
        }
        // hop is 0 at the first answer, so kMaxRedirections hops are followed and the next is
        // reported. The list of seen URLs stops a loop earlier: A to B to A ends at the second
        // answer. The end stays Failed in both cases.
        if (hop == kMaxRedirections ||
            std::find(seen.begin(), seen.end(), target->urlText) != seen.end()) {
            ReportRunMessage(run, false, IdTooManyRedirections, {entry.urlText});
            return result;
        }
        if (std::optional<FetchEnd> end = check(current, *target)) {
            result.end = *end;
            // A failed check is charged to the target; when the hop is refused or a duplicate,
            // lastAsked stays the URL that redirected.
            if (*end == FetchEnd::Failed) {
                result.lastAsked = *target;
            }
            return result;
        }
        seen.push_back(target->urlText);
        // Copied before the move below empties target.
        result.hops.push_back(*target);
        current = std::move(*target);
    }
}

bool MayRedirectTo(RetrievalRun& run, const UrlEntry& from, const UrlEntry& target) {
    if (IsWebScheme(target.schemeKind) && !OnAnotherServicesPort(target)) {
        return true;
    }
    ReportRunMessage(run, false, IdRedirectionOutOfBounds, {from.urlText, target.urlText});
    return false;
}

std::optional<FetchEnd> CheckDocumentHop(RetrievalRun& run, const UrlEntry& document,
                                         const UrlEntry& from, const UrlEntry& target) {
    if (!MayRedirectTo(run, from, target)) {
        return FetchEnd::Refused;
    }
    if (UrlEntry* listed = run.urlIndex->find(target)) {
        // A hop back to the document's own entry is a loop, not a duplicate of another URL.
        if (listed->number == document.number) {
            ReportRunMessage(run, false, IdTooManyRedirections, {document.urlText});
            return FetchEnd::Failed;
        }
        ReportRunMessage(run, false, IdDuplicateUrl, {target.urlText});
        return FetchEnd::Duplicate;
    }
    SchemeSlot& slot = *SlotOf(run, target);
    // Start URLs, at level 0, are exempt from this bound and the scope below, so a start page may
    // move to another server.
    if (document.level != 0 && run.originHostOnly && !IsKnownServer(run, target)) {
        ReportRunMessage(run, false, IdRedirectionOutOfBounds, {from.urlText, target.urlText});
        return FetchEnd::Refused;
    }
    if (document.level != 0 && !run.scope.allows(target)) {
        ReportRunMessage(run, false, IdRedirectionOutOfBounds, {from.urlText, target.urlText});
        return FetchEnd::Refused;
    }
    // Inserted only after the bounds were checked, so a target refused above adds no host here.
    CHost& host = WithMemoryErrors(
        [&]() -> CHost& { return FindOrInsertHost(slot, target.hostName, target.schemeKind); });
    if (host.failState == HostSkipped) {
        ReportRunMessage(run, false, IdNoLongerTrying, {target.urlText});
        return FetchEnd::Refused;
    }
    // LearnRobots gets a copy, so target stays as it is for the checks below.
    UrlEntry asking = target;
    if (!LearnRobots(run, host, asking)) {
        return FetchEnd::Failed;  // its server did not answer
    }
    // Comes after LearnRobots, whose findings it applies. A denial refuses the hop, an unreachable
    // robots file fails it, and other answers let it pass.
    switch (run.network.CheckRobots(host, target)) {
        case RobotsRules:
        case RobotsDenyAll:
            ReportRunMessage(run, false, IdRedirectionDenied, {from.urlText, target.urlText});
            return FetchEnd::Refused;
        case RobotsUnreachable:
            ReportRunMessage(run, false, IdServerNotVisited, {target.urlText});
            return FetchEnd::Failed;
        default:
            break;
    }
    // Done last, so that only a target that passed every check widens the scope.
    if (document.level == 0) {
        run.scope.addStartDirectory(target);  // the start directory moved with it
    }
    return std::nullopt;
}

}  // namespace gtrx
