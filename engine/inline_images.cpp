/*
 * Fetches one inline image and has the caller's place function copy it to where it is kept.
 * RetrieveInlineImage looks for the URL among the images placed before, then checks the run's
 * bounds, the host's state and its robots rules, and only then fetches; the targets of
 * redirections are checked on the way. Placed images are remembered in run.imageFiles, and each
 * host's count of failures in a row carries over from one image to the next.
 */
#include "engine/inline_images.h"

#include <unistd.h>

#include <string>

#include "engine/redirections.h"
#include "engine/refusal_log.h"
#include "engine/retrieval_run.h"
#include "engine/robots.h"
#include "engine/run_messages.h"
#include "engine/service_ports.h"
#include "foundation/field_text.h"
#include "foundation/file.h"

namespace gtrx {
namespace {

// The rules a document's URL must pass before it is fetched: the host not
// given up, and its robots file. Refusals are logged.
bool HostAllowsImage(RetrievalRun& run, CHost& host, UrlEntry& entry) {
    if (host.failState == HostSkipped) {
        ReportRefusal(run, IdNoLongerTrying, entry.urlText);
        return false;
    }
    // At the limit no image of this host is fetched, so a success in FetchImage can no longer
    // reset the count.
    if (host.imageFailuresInARow >= kImageFailuresBeforeGivingUp) {
        ReportRefusal(run, IdImagesGivenUp, entry.urlText);
        return false;
    }
    if (!LearnRobots(run, host, entry)) {
        ReportRefusal(run, IdCouldNotRetrieve, entry.urlText);
        return false;
    }
    switch (run.network.CheckRobots(host, entry)) {
        case RobotsDenyAll:
            ReportRefusal(run, IdSiteDenied, entry.urlText);
            return false;
        // As an answer of CheckRobots, this means that a rule denies this very URL, not merely
        // that the host has rules.
        case RobotsRules:
            ReportRefusal(run, IdUrlDenied, entry.urlText);
            return false;
        case RobotsUnreachable:
            ReportRefusal(run, IdServerNotVisited, entry.urlText);
            return false;
        default:
            return true;
    }
}

// A redirection of an image goes where an image may come from, on a server
// that allows it.
bool ImageMayRedirectTo(RetrievalRun& run, const UrlEntry& from, const UrlEntry& target) {
    if (!MayRedirectTo(run, from, target)) {
        return false;
    }
    if (run.originHostOnly && !IsKnownServer(run, target)) {
        ReportRunMessage(run, false, IdRedirectionOutOfBounds, {from.urlText, target.urlText});
        return false;
    }
    CHost& host = WithMemoryErrors([&]() -> CHost& {
        return FindOrInsertHost(*SlotOf(run, target), target.hostName, target.schemeKind);
    });
    // HostAllowsImage takes an entry it may change, while target is const, so it works on a copy.
    UrlEntry asking = target;
    return HostAllowsImage(run, host, asking);
}

// A failure counts towards giving the host up: for its images here, and as
// the documents' failures do when it did not answer.
bool FetchImage(RetrievalRun& run, CHost& host, UrlEntry& entry, FetchRecord& record) {
    // Declared outside the block, so that the outcome outlives the muting and the failure below is
    // reported after it has ended.
    RedirectedFetch fetch;
    {
        // Not once the document's image failures are no longer logged one by one.
        MutedFetch muted(run, !run.refusals.logs(IdCouldNotRetrieve));
        fetch = FetchFollowingRedirections(
            run, entry,
            [&](UrlEntry& url) {
                // Set for each URL asked, redirection targets included, so that Cancel and Skip
                // Current apply to the request in progress.
                run.frontEnd.SetCurrentFetchUrl(&url.urlText);
                return run.network.FetchDocument(run, record, url);
            },
            [&](const UrlEntry& from, const UrlEntry& target) -> std::optional<FetchEnd> {
                return ImageMayRedirectTo(run, from, target) ? std::nullopt
                                                             : std::optional(FetchEnd::Refused);
            });
    }
    if (fetch.end == FetchEnd::Fetched) {
        host.imageFailuresInARow = 0;
        return true;
    }
    // The server that did not answer is the last one asked. When an image of host A redirects to a
    // silent host B, B is reported as not responding, while the failure in a row is counted for A.
    if (fetch.end == FetchEnd::Failed && run.frontEnd.HostFailureSeen()) {
        const UrlEntry& asked = fetch.lastAsked;
        run.network.HostNotResponding(
            run, FindOrInsertHost(*SlotOf(run, asked), asked.hostName, asked.schemeKind));
    }
    // Every end but Fetched counts, a refused redirection included.
    ++host.imageFailuresInARow;
    ReportRefusal(run, IdCouldNotRetrieve, entry.urlText);
    // The library may leave part of a failed transfer behind.
    if (entry.schemeKind != SchemeFile && record.callerFlag == 0 && record.resultFile[0] != '\0') {
        unlink(std::string(FieldText(record.resultFile)).c_str());
    }
    return false;
}

}  // namespace

std::optional<CopiedFile> RetrieveInlineImage(RetrievalRun& run, UrlEntry& entry,
                                              const PlaceImage& place) {
    // The second field is 0 because nothing is copied this time.
    if (auto known = run.imageFiles.find(entry.urlText); known != run.imageFiles.end()) {
        return CopiedFile{known->second, 0};
    }
    SchemeSlot* slot = SlotOf(run, entry);
    // Only a lookup: a host that the bounds check below refuses is not added to the slot.
    CHost* host = slot ? FindHost(*slot, entry.hostName) : nullptr;
    if (!slot ||
        (entry.schemeKind != SchemeFile && run.originHostOnly && !IsKnownServer(run, entry)) ||
        OnAnotherServicesPort(entry)) {
        ReportRefusal(run, IdOutOfBounds, entry.urlText);
        return std::nullopt;
    }
    if (!host) {
        host = &WithMemoryErrors(
            [&]() -> CHost& { return FindOrInsertHost(*slot, entry.hostName, entry.schemeKind); });
    }
    if (!HostAllowsImage(run, *host, entry)) {
        return std::nullopt;
    }
    // Zeroed, so that resultFile reads as empty if the fetch fails before naming a file;
    // FetchImage tests this before it unlinks.
    FetchRecord record{};
    if (!FetchImage(run, *host, entry, record)) {
        return std::nullopt;
    }
    std::string fetched(FieldText(record.resultFile));
    // Deletes the fetched file on every way out, also when place fails or throws. A file URL's
    // source is left alone. fetched is declared first, so the reference is still good when the
    // destructor runs.
    struct SourceRemoval {
        ~SourceRemoval() {
            if (remove) {
                unlink(source.c_str());
            }
        }
        bool remove;
        const std::string& source;
    } removal{entry.schemeKind != SchemeFile && record.callerFlag == 0, fetched};
    // place must be done with the fetched file when it returns, as that file may be deleted on
    // leaving.
    std::optional<CopiedFile> copy = place(fetched);
    if (!copy) {
        return std::nullopt;
    }
    // Recorded only once placed, so an image whose placing failed is tried afresh the next time it
    // is asked for.
    WithMemoryErrors([&] { run.imageFiles.emplace(entry.urlText, copy->path); });
    run.frontEnd.SetInlineImageCount(++run.inlineImageCount);
    return copy;
}

}  // namespace gtrx
