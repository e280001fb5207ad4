/*
 * Gets a local copy of an image on the first request for its URL text and answers later requests
 * from run.imageFiles. A first request reserves a path, then passes the scheme and server bounds,
 * the host's state and its robots rules before anything is fetched. The fetched file is copied to
 * the reserved path, and only then is the image recorded and counted.
 */
#include "engine/inline_images.h"

#include <unistd.h>

#include <string>

#include "engine/refusal_log.h"
#include "engine/retrieval_run.h"
#include "engine/robots.h"
#include "engine/run_messages.h"
#include "foundation/field_text.h"
#include "foundation/file.h"

namespace gtrx {
namespace {

// The rules a document's URL must pass before it is fetched: the host not
// given up, and its robots file. Refusals are logged.
bool HostAllowsImage(RetrievalRun& run, CHost& host, UrlEntry& entry) {
    // Tested first, so that a host given up isn't asked for its robots file.
    if (host.failState == HostSkipped) {
        ReportRefusal(run, IdNoLongerTrying, entry.urlText);
        return false;
    }
    // The rules must be known before CheckRobots can judge the URL; failing to learn them counts
    // as failing to retrieve the image.
    if (!LearnRobots(run, host, entry)) {
        ReportRunMessage(run, false, IdCouldNotRetrieve, {entry.urlText});
        return false;
    }
    switch (run.network.CheckRobots(host, entry)) {
        case RobotsDenyAll:
            ReportRefusal(run, IdSiteDenied, entry.urlText);
            return false;
        case RobotsRules:
            ReportRefusal(run, IdUrlDenied, entry.urlText);
            return false;
        default:
            return true;
    }
}

}  // namespace

bool RetrieveInlineImage(RetrievalRun& run, bool* foundBefore, std::string& localName,
                         UrlEntry& entry, const std::function<std::string()>& reserveName) {
    if (auto known = run.imageFiles.find(entry.urlText); known != run.imageFiles.end()) {
        localName = known->second;
        *foundBefore = true;
        return true;
    }
    *foundBefore = false;
    // From here on localName is set even when the result is false, so callers must go by the
    // result.
    localName = reserveName();
    if (localName.empty()) {
        return false;
    }
    SchemeSlot* slot = SlotOf(run, entry);
    CHost* host = slot ? FindHost(*slot, entry.hostName) : nullptr;
    // The origin rule doesn't apply to file URLs. A missing slot is tested first, which also makes
    // the later use of *slot valid.
    if (!slot ||
        (entry.schemeKind != SchemeFile && run.originHostOnly && !IsKnownServer(run, entry))) {
        ReportRefusal(run, IdOutOfBounds, entry.urlText);
        return false;
    }
    if (!host) {
        host = &WithMemoryErrors(
            [&]() -> CHost& { return FindOrInsertHost(*slot, entry.hostName, entry.schemeKind); });
    }
    if (!HostAllowsImage(run, *host, entry)) {
        return false;
    }
    run.frontEnd.SetCurrentFetchUrl(&entry.urlText);
    FetchRecord record{};
    if (!run.network.FetchDocument(run, record, entry)) {
        ReportRunMessage(run, false, IdCouldNotRetrieve, {entry.urlText});
        return false;
    }
    std::string fetched(FieldText(record.resultFile));
    // A file URL's source is kept, and so is one whose record has callerFlag set.
    bool deleteSource = entry.schemeKind != SchemeFile && record.callerFlag == 0;
    if (!CopyImageFile(deleteSource, localName, fetched)) {
        return false;
    }
    // Recorded only after a successful copy, so a later request for an image that failed goes
    // through all the steps again.
    WithMemoryErrors([&] { run.imageFiles.emplace(entry.urlText, localName); });
    run.frontEnd.SetInlineImageCount(++run.inlineImageCount);
    return true;
}

bool CopyImageFile(bool deleteSource, const std::string& destination, const std::string& source) {
    // The destructor does the deletion, so it happens on a normal return and also when
    // CopyFileBytes raises an error. The object must therefore exist before the copy starts.
    struct SourceRemoval {
        ~SourceRemoval() {
            if (deleteSource) {
                unlink(source.c_str());
            }
        }
        bool deleteSource;
        const std::string& source;
    } removal{deleteSource, source};
    return CopyFileBytes(source, destination);
}

}  // namespace gtrx
