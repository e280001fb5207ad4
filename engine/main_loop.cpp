#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

#include "engine/fetch_ahead.h"
#include "engine/fetch_scheduler.h"
#include "engine/list_building.h"
#include "engine/polite_fetch.h"
#include "engine/project_file.h"
#include "engine/redirections.h"
#include "engine/retrieval_run.h"
#include "engine/robots.h"
#include "engine/run_cache.h"
#include "engine/run_messages.h"
#include "engine/sitemaps.h"
#include "engine/url_resolution.h"
#include "foundation/field_text.h"

namespace gtrx {
namespace {

// Keeps the blocking hook installed while the list is walked, and removes it
// also when an error ends the walk.
class BlockingHookScope {
  public:
    explicit BlockingHookScope(RunNetwork& network) : network_(network) {
        network_.InstallBlockingHook();
    }
    ~BlockingHookScope() { network_.RemoveBlockingHook(); }

  private:
    RunNetwork& network_;
};

// Fetches ahead of the walk while it lives, and ends that on every way out.
class FetchingAheadScope {
  public:
    FetchingAheadScope(RetrievalRun& run, bool start) : run_(run) {
        if (start) {
            StartFetchingAhead(run_);
        }
    }
    ~FetchingAheadScope() { StopFetchingAhead(run_); }

  private:
    RetrievalRun& run_;
};

// Closes an output that began, on every way out of the loop. An error that
// ends the run early leaves the previous output in place.
class OutputScope {
  public:
    OutputScope(RunOutput& output, bool open) : output_(output), open_(open) {}
    ~OutputScope() { close(false); }
    bool open() const { return open_; }
    // keep: the output is to replace the previous one, when it can.
    void close(bool keep) {
        if (std::exchange(open_, false)) {
            if (keep) {
                output_.end();
            } else {
                output_.discard();
            }
        }
    }

  private:
    RunOutput& output_;
    bool open_;
};

class MainLoop {
  public:
    explicit MainLoop(RetrievalRun& run) : run_(run), frontEnd_(run.frontEnd) {}

    void logStart();
    void prepareStatusTexts();
    void walk(bool outputOpen);
    void finish(OutputScope& output);

  private:
    // Stop leaves the walk without advancing index_; Next covers failed entries too.
    enum class Step { Next, Stop };

    Step process(UrlEntry& entry);
    // Fetches the host's robots file when not known yet and checks entry
    // against it; false after counting the entry as failed.
    bool robotsAllow(CHost& host, UrlEntry& entry);
    bool onlyEntry() const;
    // Counts a failure that the project file of failed URLs lists, reported
    // with message id.
    void fail(CHost& host, UrlEntry& entry, int id);
    void failUnsupported(CHost& host, UrlEntry& entry);
    // Makes each URL entry was redirected to, the URL the library says it
    // fetched, and the directory-index twin of the last (DirectoryIndexTwin),
    // aliases of it.
    void noteRedirections(const UrlEntry& entry, const std::vector<UrlEntry>& hops,
                          const FetchRecord& record);
    void addAlias(const UrlEntry& entry, std::string_view url);
    void convert(CHost& host, UrlEntry& entry, FetchRecord& record);
    // Logs why a converted document put nothing into the flat file and
    // counts it apart from the documents retrieved.
    void countEmptyDocument(const UrlEntry& entry, EmptyDocument why);
    // Deletes the fetched file unless it is the caller's own (callerFlag).
    void deleteFetchedFile(const FetchRecord& record);
    // The first write of the output or the log that failed, or null.
    const Error* writeFailure() const;
    // Reports that write failure, once, with the system's reason.
    void reportWriteFailure();
    // Why the run stops when Cancel is confirmed.
    StopReason cancelReason() const;
    // Tells the run's cache how the walk ended.
    void finishCache();
    void logStatistics();
    void recordOutcome();

    RetrievalRun& run_;
    FrontEnd& frontEnd_;
    bool outputOpen_ = false;
    // Place of the current entry in the retrieval list; after the walk, the number of entries it
    // has moved past.
    size_t index_ = 0;
    uint32_t successes_ = 0;
    uint32_t failures_ = 0;
    // Documents that were fetched but put no text into the output; they are in neither of the two
    // counts above.
    uint32_t emptyDocuments_ = 0;
    // Bytes of output so far; convertDocument receives a pointer to it.
    uint32_t destinationSize_ = 0;
    StopReason stopReason_ = StopReason::None;
    bool writeFailureReported_ = false;
    std::string connectingText_;
    std::string convertingText_;
};

void MainLoop::logStart() {
    AppendLogLine(run_, " ");
    ReportRunMessage(run_, false, IdStarLine);
    AppendLogLine(run_, " ");
    ReportRunMessage(run_, false, IdRetrievingAndConverting);
    AppendLogLine(run_, " ");
}

void MainLoop::prepareStatusTexts() {
    connectingText_ = FormatMessage(IdConnectingTo, {}, kRunMessageLimit);
    convertingText_ = FormatMessage(IdConverting, {}, kRunMessageLimit);
}

void MainLoop::walk(bool outputOpen) {
    outputOpen_ = outputOpen;
    // The list grows while it is walked; its places never move.
    auto& list = run_.retrievalList;
    for (index_ = 0; index_ < list.size() && list[index_]; ++index_) {
        if (writeFailure()) {
            stopReason_ = StopReason::OutputWriteFailed;
            break;
        }
        if (frontEnd_.PumpStatusMessages()) {
            stopReason_ = cancelReason();
            break;
        }
        if (destinationSize_ > uint64_t{run_.maxOutputKB} * 1024) {
            stopReason_ = StopReason::OutputSizeReached;
            break;
        }
        UrlEntry& entry = *list[index_];
        WalkTo(run_, static_cast<uint32_t>(index_));
        frontEnd_.UpdateStatusCounters(destinationSize_, &entry.urlText, failures_, successes_,
                                       run_.urlCount - static_cast<uint32_t>(index_), false, false);
        if (process(entry) == Step::Stop) {
            break;
        }
    }
    // A Cancel confirmed during the last fetch ends the run all the same.
    if (stopReason_ == StopReason::None && frontEnd_.CancelRequested()) {
        stopReason_ = cancelReason();
    }
}

MainLoop::Step MainLoop::process(UrlEntry& entry) {
    // AddUrl lists no entry without a slot and a host.
    CHost& host = FindOrInsertHost(*SlotOf(run_, entry), entry.hostName, entry.schemeKind);
    if (!outputOpen_) {
        fail(host, entry, IdConversionFailed);  // nothing to convert into: fetch nothing
        return Step::Next;
    }
    if (host.failState == HostSkipped) {
        if (run_.ahead) {
            run_.ahead->forgetServer(std::string(PolitenessServer(entry)));
        }
        fail(host, entry, IdNoLongerTrying);
        return Step::Next;
    }
    if (entry.schemeKind == SchemeWais) {
        failUnsupported(host, entry);
        return Step::Next;
    }
    bool allowed = robotsAllow(host, entry);
    // A Cancel confirmed during the robots fetch ends the run here, before
    // a fetch that nothing would watch any more.
    if (frontEnd_.CancelRequested()) {
        stopReason_ = cancelReason();
        return Step::Stop;
    }
    if (!allowed) {
        return Step::Next;
    }
    if (entry.level == 0 && run_.settings->sitemap) {
        ListSitemapUrls(run_, host, entry);
        if (frontEnd_.CancelRequested()) {
            stopReason_ = cancelReason();
            return Step::Stop;
        }
    }
    FetchRecord record{};
    RedirectedFetch fetch = FetchFollowingRedirections(
        run_, entry,
        [&](UrlEntry& url) {
            frontEnd_.SetStatusText(connectingText_ + url.hostName);
            frontEnd_.ClearHostFailureSeen();
            frontEnd_.SetCurrentFetchUrl(&url.urlText);
            return run_.network.FetchDocument(run_, record, url);
        },
        [&](const UrlEntry& from, const UrlEntry& target) {
            return CheckDocumentHop(run_, entry, from, target);
        });
    // The library may leave part of a failed transfer behind; a file URL's
    // result is the user's own file.
    if (fetch.end != FetchEnd::Fetched && entry.schemeKind != SchemeFile) {
        deleteFetchedFile(record);
    }
    switch (fetch.end) {
        case FetchEnd::Cancelled:  // while waiting for a server
            stopReason_ = cancelReason();
            return Step::Stop;
        case FetchEnd::Duplicate:
            return Step::Next;
        case FetchEnd::Refused:
            // Out of bounds, as the link would have been: not tried again.
            ReportRunMessage(run_, onlyEntry(), IdCouldNotRetrieve, {entry.urlText});
            ++failures_;
            return Step::Next;
        case FetchEnd::Failed:
            if (frontEnd_.HostFailureSeen()) {
                const UrlEntry& asked = fetch.lastAsked;
                run_.network.HostNotResponding(
                    run_, FindOrInsertHost(*SlotOf(run_, asked), asked.hostName, asked.schemeKind));
            }
            fail(host, entry, IdCouldNotRetrieve);
            return Step::Next;
        case FetchEnd::Fetched:
            break;
    }
    noteRedirections(entry, fetch.hops, record);
    convert(host, entry, record);
    return Step::Next;
}

void MainLoop::fail(CHost& host, UrlEntry& entry, int id) {
    // A box appears only for a failed retrieval in a run that has just this one URL; with a longer
    // list the user would face one box after another.
    bool box = id == IdCouldNotRetrieve && onlyEntry();
    ReportRunMessage(run_, box, id, {entry.urlText});
    ++failures_;
    RecordFailure(host, entry);
}

// No WAIS client is built in, and the library fails such a URL without a
// word: the run says why, where other failures show the library's reason.
void MainLoop::failUnsupported(CHost& host, UrlEntry& entry) {
    ReportRunMessage(run_, false, IdProtocolNotSupported, {entry.urlText});
    frontEnd_.SetCurrentFetchUrl(&entry.urlText);
    frontEnd_.ShowFetchProblem(
        FormatMessage(IdProtocolNotSupported, {entry.urlText}, kRunMessageLimit));
    frontEnd_.SetCurrentFetchUrl(nullptr);
    fail(host, entry, IdCouldNotRetrieve);
}

bool MainLoop::robotsAllow(CHost& host, UrlEntry& entry) {
    if (!LearnRobots(run_, host, entry)) {
        frontEnd_.PauseAnimation();
        ReportRunMessage(run_, onlyEntry(), IdCouldNotRetrieve, {entry.urlText});
        run_.network.HostNotResponding(run_, host);
        frontEnd_.ResumeAnimation();
        RecordFailure(host, entry);
        ++failures_;
        return false;
    }
    RobotsState verdict = run_.network.CheckRobots(host, entry);
    if (verdict == RobotsUnreachable) {
        // Not the server's wish: the project file of failed URLs retries it.
        fail(host, entry, IdServerNotVisited);
        return false;
    }
    if (verdict == RobotsRules || verdict == RobotsDenyAll) {
        frontEnd_.PauseAnimation();
        int id = verdict == RobotsRules ? IdUrlDenied : IdSiteDenied;
        ReportRunMessage(run_, onlyEntry(), id, {entry.urlText});
        frontEnd_.ResumeAnimation();
        ++failures_;
        return false;
    }
    return true;
}

bool MainLoop::onlyEntry() const {
    const auto& list = run_.retrievalList;
    // The size test must come before list[1], which a list of one place does not have.
    return index_ == 0 && (list.size() < 2 || list[1] == nullptr);
}

void MainLoop::noteRedirections(const UrlEntry& entry, const std::vector<UrlEntry>& hops,
                                const FetchRecord& record) {
    const UrlEntry* from = &entry;
    for (const UrlEntry& hop : hops) {
        if (from->schemeKind == SchemeHttps && hop.schemeKind == SchemeHttp) {
            ReportRunMessage(run_, false, IdInsecureRedirection, {from->urlText, hop.urlText});
        }
        addAlias(entry, hop.urlText);
        from = &hop;
    }
    // The library names a directory it listed with its final "/".
    std::string_view fetchedUrl = FieldText(record.url);
    if (fetchedUrl != from->urlText) {
        addAlias(entry, fetchedUrl);
    }
    // Links to the directory's index file (or to the directory of an index
    // file) lead to this document, not to a second copy of it.
    if (std::string twin = DirectoryIndexTwin(*from); !twin.empty()) {
        addAlias(entry, twin);
    }
}

void MainLoop::addAlias(const UrlEntry& entry, std::string_view url) {
    auto alias = std::make_unique<UrlEntry>();
    if (!TryParseUrl(*alias, 0, url)) {
        ReportRunMessage(run_, true, IdInvalidUrlWarning, {url});
        return;
    }
    // Later links to it then become jump links to this document.
    alias->number = entry.number;
    if (!run_.urlIndex->find(*alias)) {
        WithMemoryErrors([&] { run_.urlIndex->insert(std::move(alias)); });
    }
}

void MainLoop::convert(CHost& host, UrlEntry& entry, FetchRecord& record) {
    frontEnd_.SetStatusText(convertingText_);
    bool deleteInput = false;
    run_.refusals.beginDocument(entry.urlText);
    bool converted = run_.output.convertDocument(entry.level, &deleteInput, &destinationSize_,
                                                 entry.number, &record);
    run_.refusals.endDocument(run_);
    if (converted) {
        // A true result can still mean that the document put nothing into the output, so this is
        // asked before a success is counted.
        if (EmptyDocument why = run_.output.emptyDocument(); why != EmptyDocument::None) {
            countEmptyDocument(entry, why);
        } else {
            ++successes_;
            ReportRunMessage(run_, false, IdConvertedUrl, {entry.urlText});
        }
    } else {
        fail(host, entry, IdConversionFailed);
    }
    // Applies after success and failure alike; convertDocument sets the flag when the fetched file
    // is to go.
    if (deleteInput) {
        deleteFetchedFile(record);
    }
}

void MainLoop::countEmptyDocument(const UrlEntry& entry, EmptyDocument why) {
    int id = why == EmptyDocument::Binary             ? IdBinaryNotConverted
             : why == EmptyDocument::KindNotConverted ? IdKindNotConverted
                                                      : IdNoTextNotConverted;
    ReportRunMessage(run_, false, id, {entry.urlText});
    ++emptyDocuments_;
}

void MainLoop::deleteFetchedFile(const FetchRecord& record) {
    std::string_view resultFile = FieldText(record.resultFile);
    // An empty name means there is no file to remove. The string copy below gives unlink the
    // terminating null that a view does not promise.
    if (record.callerFlag == 0 && !resultFile.empty()) {
        ::unlink(std::string(resultFile).c_str());
    }
}

const Error* MainLoop::writeFailure() const {
    const Error* failure = run_.output.writeFailure();
    return failure ? failure : run_.log.failure();
}

StopReason MainLoop::cancelReason() const {
    return frontEnd_.StopRequested() ? StopReason::Stopped : StopReason::Cancelled;
}

void MainLoop::reportWriteFailure() {
    const Error* failure = writeFailure();
    if (!failure || std::exchange(writeFailureReported_, true)) {
        return;
    }
    std::string file = failure->name() + " (" + std::strerror(failure->systemError()) + ")";
    ReportRunMessage(run_, true, IdCannotWriteFile, {file});
}

// The output is closed before the statistics: closing can fail too, and the
// statistics must not follow an output that seems complete.
void MainLoop::finish(OutputScope& output) {
    // A run stopped early still shows what it left.
    uint32_t left = run_.urlCount - static_cast<uint32_t>(index_);
    frontEnd_.UpdateStatusCounters(destinationSize_, nullptr, failures_, successes_, left, true,
                                   false);
    frontEnd_.StopAnimation();
    reportWriteFailure();
    const JobSettings& settings = *run_.settings;
    // A front-end that sums the run up names the limit there.
    bool limitBox = !frontEnd_.ShowsRunSummary();
    if (stopReason_ == StopReason::OutputSizeReached) {
        ReportRunMessage(run_, limitBox, IdMaxOutputReached, {run_.maxOutputKB});
    } else if (index_ >= run_.maxDocs && run_.maxDocsHit) {
        ReportRunMessage(run_, limitBox, IdMaxDocsReached, {run_.maxDocs});
    } else if (stopReason_ == StopReason::None && successes_ == 0 && failures_ >= 2) {
        if (run_.log.isOpen()) {
            ShowMessage(frontEnd_, 0, false, IdNoneRetrievedSeeLog, {settings.logfile});
        } else {
            ShowMessage(frontEnd_, 0, false, IdNoneRetrievedNoLog);
        }
    }
    // A run told to stop is to end, not to ask or write more.
    bool stopped = stopReason_ == StopReason::Stopped;
    output.close(!stopped);
    // What the statistics name is what the destination now holds.
    destinationSize_ = run_.output.sizeOnDisk();
    reportWriteFailure();
    finishCache();
    logStatistics();
    recordOutcome();
    // The person sees how the run ended before being asked about its failures.
    frontEnd_.RunFinished(run_.outcome);
    if (!stopped && failures_ > 0 &&
        AskQuestion(frontEnd_, frontEnd_.StatusWindow(), IdGenerateProjectFileQuestion) ==
            ButtonYes) {
        WriteFailedProjectFile(run_);
    }
}

// A run that went through its list, or stopped at the output's limit as it
// would again, is finished: a resume would only make the same output.
void MainLoop::finishCache() {
    if (!run_.cache) {
        return;
    }
    bool failed = writeFailure() != nullptr;
    bool walkedToTheEnd = !failed && (stopReason_ == StopReason::None ||
                                      stopReason_ == StopReason::OutputSizeReached);
    bool listWhole = !failed && stopReason_ == StopReason::None && !run_.maxDocsHit;
    run_.cache->finish(run_, walkedToTheEnd, listWhole);
}

void MainLoop::logStatistics() {
    AppendLogLine(run_, " ");
    if (stopReason_ == StopReason::Cancelled) {
        ReportRunMessage(run_, false, IdRetrievalCancelled);
    } else if (writeFailure()) {
        ReportRunMessage(run_, false, IdRetrievalStopped);
    } else if (stopReason_ == StopReason::Stopped) {
        ReportRunMessage(run_, false, IdRetrievalStoppedOutputKept);
    } else {
        ReportRunMessage(run_, false, IdRetrievalCompleted);
    }
    AppendLogLine(run_, " ");
    ReportRunMessage(run_, false, IdStatisticsHeading);
    AppendLogLine(run_, " ");
    ReportRunMessage(run_, false, IdTotalRetrieved, {successes_});
    ReportRunMessage(run_, false, IdTotalFailures, {failures_});
    if (emptyDocuments_ > 0) {
        ReportRunMessage(run_, false, IdTotalNotConverted, {emptyDocuments_});
    }
    if (run_.cache && run_.cache->policy().update) {
        const UpdateCounts& counts = run_.cache->counts();
        ReportRunMessage(run_, false, IdTotalNew, {counts.newUrls});
        ReportRunMessage(run_, false, IdTotalChanged, {counts.changed});
        ReportRunMessage(run_, false, IdTotalUnchanged, {counts.unchanged});
        ReportRunMessage(run_, false, IdTotalGone, {counts.gone});
    }
    ReportRunMessage(run_, false, IdDestinationSize,
                     {run_.settings->destination, destinationSize_});
}

void MainLoop::recordOutcome() {
    RunOutcome& outcome = run_.outcome;
    outcome.finished = true;
    outcome.stopReason = stopReason_;
    outcome.listFull = index_ >= run_.maxDocs && run_.maxDocsHit;
    outcome.retrieved = successes_;
    outcome.failures = failures_;
    outcome.notConverted = emptyDocuments_;
    outcome.notTried = run_.urlCount - static_cast<uint32_t>(index_);
    outcome.destinationSize = destinationSize_;
    outcome.outputWriteFailed = writeFailure() != nullptr;
    if (run_.cache && run_.cache->policy().update) {
        outcome.updated = true;
        outcome.counts = run_.cache->counts();
    }
}

}  // namespace

void RunMainLoop(RetrievalRun& run) {
    MainLoop loop(run);
    loop.logStart();
    loop.prepareStatusTexts();
    OutputScope output(run.output, run.output.begin(*run.settings, run));
    {
        BlockingHookScope hook(run.network);
        FetchingAheadScope ahead(run, output.open());
        loop.walk(output.open());
    }
    loop.finish(output);
}

}  // namespace gtrx
