// One retrieval run: its settings, files, servers and list, and its steps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/cookie_jar.h"
#include "engine/front_end.h"
#include "engine/host.h"
#include "engine/job_settings.h"
#include "engine/politeness_clock.h"
#include "engine/refusal_log.h"
#include "engine/run_log.h"
#include "engine/run_network.h"
#include "engine/run_output.h"
#include "engine/run_scope.h"
#include "engine/url_entry.h"
#include "engine/url_index.h"
#include "foundation/file.h"

namespace gtrx {

class FetchScheduler;
class RunCache;

// Why a run's main loop left its list before the end.
enum class StopReason {
    None = 0,
    OutputSizeReached = 2,
    Cancelled = 3,
    OutputWriteFailed = 4,  // nothing more could be stored (the output or the log)
    Stopped = 5,            // the program was told to stop: the previous output stays
};

// What an update found, URL by URL.
struct UpdateCounts {
    uint32_t newUrls = 0;
    uint32_t changed = 0;
    uint32_t unchanged = 0;
    uint32_t gone = 0;
};

// How a run ended, for the front-end that started it (its exit status or
// closing box). Filled when the run reaches its statistics.
struct RunOutcome {
    bool finished = false;  // false: the run did not start, or an error ended it early
    StopReason stopReason = StopReason::None;
    bool listFull = false;  // the list reached max_docs, so links were left out
    uint32_t retrieved = 0;
    uint32_t failures = 0;
    uint32_t notConverted = 0;  // retrieved, but nothing of them written
    uint32_t notTried = 0;      // listed URLs the run stopped before
    uint32_t destinationSize = 0;
    bool outputWriteFailed =
        false;             // a write failed (also of the log, or while closing the output)
    bool updated = false;  // the run updated from its cache: counts tells what it found
    UpdateCounts counts;
};

// One press of Start: builds the retrieval list from a start URL or a
// project file, then walks it in order (the list grows at its end while it is
// walked, so the walk is breadth first), fetching each document and handing
// it to the output. The front-end, network and output must outlive the run.
struct RetrievalRun {
    RetrievalRun(FrontEnd& frontEnd, RunNetwork& network, RunOutput& output);
    // Closes the files and frees every entry, host and table.
    ~RetrievalRun();
    RetrievalRun(const RetrievalRun&) = delete;
    RetrievalRun& operator=(const RetrievalRun&) = delete;

    FrontEnd& frontEnd;
    RunNetwork& network;
    RunOutput& output;

    const JobSettings* settings = nullptr;  // read, never changed; set by InitRun
    uint32_t maxDocsHit = 0;                // AddUrl refused a URL because the list was full
    uint32_t originHostOnly = 1;            // links to hosts not yet in the run are refused
    uint32_t buildingList = 0;              // the initial list is being built
    RunLog log;
    RefusalLog refusals;  // of the document being converted or read
    // The fetch in progress is one whose failure is not logged one by one
    // (RefusalLog): the network library's texts about it are not either.
    bool fetchProblemsMuted = false;
    File inputFile;                      // the project file being read; later each robots file
    File projectOutput;                  // the project file of failed URLs
    SchemeSlot slots[kSchemeSlotCount];  // http, file, gopher, ftp, wais, https
    uint32_t maxDocs = 0;                // capacity of the retrieval list
    uint32_t maxOutputKB = 0;
    // Inline images retrieved so far: URL text to the path of the local copy.
    std::unordered_map<std::string, std::string> imageFiles;
    uint32_t urlCount = 0;  // entries in the list
    uint32_t inlineImageCount = 0;
    // Every listed entry, plus the aliases of redirected documents; owns them.
    std::unique_ptr<UrlIndex> urlIndex;
    // Place k holds the entry with UrlId k + 1; maxDocs places once InitRun
    // made them, none before.
    std::vector<UrlEntry*> retrievalList;
    // When each server may be asked next.
    PolitenessClock politeness;
    RunScope scope;
    std::unordered_set<std::string> outOfScopeLogged;  // links refused by the scope
    CookieJar cookies;
    std::unordered_set<std::string> sitemapsRead;  // the sitemaps fetched, by URL
    // Robots files that a redirection of another server's robots file on the
    // same host name reached (http://h/robots.txt to https://h/robots.txt),
    // by URL, with the host that read them: their own server takes that.
    std::unordered_map<std::string, const CHost*> redirectedRobots;
    // The destination's fetch cache, when the run keeps one (made by StartRun).
    std::unique_ptr<RunCache> cache;
    // Fetches the list ahead of the walk while it runs, when the run fetches
    // more than one document at a time (the parallel setting).
    std::unique_ptr<FetchScheduler> ahead;
    RunOutcome outcome;
};

// An empty run: flags 0 except originHostOnly, no files, no tables.
std::unique_ptr<RetrievalRun> CreateRun(FrontEnd& frontEnd, RunNetwork& network, RunOutput& output);

// Takes the settings (which must outlive the run), makes the list and its
// indexes, gives the http and https slots their proxy, sets the scope and
// reads the cookies file, and creates the log. A log that cannot be created
// is reported and the run goes on without one. When the tables cannot be
// made (OutOfMemory), a pattern is no regular expression (InvalidUrl) or the
// cookies file cannot be read (FileOpen, of the file), the failure is
// reported and returned: the run must not go on.
Status InitRun(RetrievalRun& run, const JobSettings& settings);

// Opens the destination's cache as the settings say (OpenRunCache), builds
// the initial list, from the project file when projectFileName is not
// empty, else from startUrlText, and walks it with RunMainLoop. InitRun must
// have succeeded. A cache that another run holds ends an update or a resume
// before it starts (reported). A project file or start URL that cannot be
// listed is reported and ends the run early. What it raises it has not
// reported (status.h): the caller shows it.
void StartRun(RetrievalRun& run, std::string_view projectFileName, std::string_view startUrlText);

// Walks the list, then closes the output, reports the statistics and fills
// run.outcome. A write of the output or of the log that fails stops the
// walk; it is reported once (message 24 in a box and the log, with the
// system's reason), and the output does not replace the previous one. So
// does a stop the front-end asks for (StopRequested), without asking
// whether to write the project file of failed URLs.
void RunMainLoop(RetrievalRun& run);

// Destroys the run (closing its files and freeing everything it holds).
void DestroyRun(std::unique_ptr<RetrievalRun> run);

// Remembers that entry failed, for the project file of failed URLs. When
// memory runs out the failure is simply not remembered.
void RecordFailure(CHost& host, UrlEntry& entry);

// The run's slot for entry's scheme, or null for SchemeUnknown.
SchemeSlot* SlotOf(RetrievalRun& run, const UrlEntry& entry);

// Whether entry's server is one of the run's: its slot has a host of that
// name, or, for http and https, the other one's slot has (one server answers
// both).
bool IsKnownServer(RetrievalRun& run, const UrlEntry& entry);

// The UrlId of the listed entry (or redirection alias) with entry's urlText,
// or 0.
UrlId FindUrlNumber(RetrievalRun& run, const UrlEntry& entry);

}  // namespace gtrx
