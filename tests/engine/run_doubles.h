// Stand-ins for a run's front-end, network and output, recording what the
// run asks of them.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/front_end.h"
#include "engine/retrieval_run.h"
#include "engine/run_network.h"
#include "engine/run_output.h"

namespace gtrx::test {

struct ShownBox {
    MessageBoxRequest request;
    int answer;
};

class RecordingFrontEnd : public FrontEnd {
  public:
    int ShowMessageBox(const MessageBoxRequest& box) override;
    void UpdateStatusCounters(uint32_t bytesWritten, const std::string* url, uint32_t failed,
                              uint32_t retrieved, uint32_t left, bool finished,
                              bool started) override;
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void EnableSkipCurrent(bool) override {}
    void SetInlineImageCount(uint32_t) override {}
    bool PumpStatusMessages() override;
    void StartAnimation() override { events.push_back("start animation"); }
    void StopAnimation() override { events.push_back("stop animation"); }
    void PauseAnimation() override { events.push_back("pause animation"); }
    void ResumeAnimation() override { events.push_back("resume animation"); }
    bool CancelRequested() const override { return cancelled; }
    bool SkipRequested() const override { return skipRequested; }
    void ClearSkipRequested() override { skipRequested = false; }
    bool HostFailureSeen() const override { return hostFailureSeen; }
    void ClearHostFailureSeen() override { hostFailureSeen = false; }
    void SetCurrentFetchUrl(const std::string* url) override { currentFetchUrl = url ? *url : ""; }
    void DestroyShutdownNotice() override {}
    void ShowFetchProblem(const std::string& reason) override { fetchProblems.push_back(reason); }
    OwnerWindow StatusWindow() const override { return cancelled ? 0 : kStatusWindow; }

    static constexpr OwnerWindow kStatusWindow = 77;

    // Answers for Yes/No boxes, by the box's text; ButtonNo when not given.
    std::map<std::string, int> answers;
    // PumpStatusMessages confirms Cancel from its cancelAtPump-th call on (1 = first).
    int cancelAtPump = 0;
    int pumps = 0;
    bool cancelled = false;
    bool skipRequested = false;
    bool hostFailureSeen = false;
    std::string currentFetchUrl;

    std::vector<ShownBox> boxes;
    std::vector<std::string> statusTexts;
    std::vector<std::string> fetchProblems;
    // Counters as "failed/retrieved/left" with " finished" and " started" when set.
    std::vector<std::string> counters;
    std::vector<std::string> events;
};

// A scripted network: every URL fetches unless listed otherwise.
class FakeNetwork : public RunNetwork {
  public:
    struct Document {
        bool fetched = true;
        bool hostFailure = false;  // the host did not answer (sets HostFailureSeen)
        std::string resultFile;    // empty: none; delivered also when the fetch fails
        HttpReply reply;           // the HTTP answer
        // The answer to the first fetch, which then fails, when it differs.
        std::optional<HttpReply> firstReply;
    };

    // A document that redirects to location.
    static Document Redirect(const std::string& location, int32_t status = 302) {
        Document document;
        document.fetched = false;
        document.reply.status = status;
        document.reply.location = location;
        return document;
    }

    explicit FakeNetwork(RecordingFrontEnd& frontEnd) : frontEnd_(frontEnd) {}

    bool FetchDocument(RetrievalRun& run, FetchRecord& record, UrlEntry& entry) override;
    void HostNotResponding(RetrievalRun& run, CHost& host) override;
    std::chrono::steady_clock::time_point Now() override { return now; }
    // Passes the time at once.
    void Wait(std::chrono::milliseconds duration) override;
    HttpReply LastHttpReply() const override { return lastReply_; }
    void InstallBlockingHook() override { events.push_back("install hook"); }
    void RemoveBlockingHook() override { events.push_back("remove hook"); }
    RobotsFetch FetchRobots(RetrievalRun& run, FetchRecord& record, UrlEntry& robots) override;
    void ParseRobots(RetrievalRun& run, FetchRecord& record, CHost& host) override;
    RobotsState CheckRobots(const CHost& host, const UrlEntry& entry) override;

    std::map<std::string, Document> documents;         // by URL
    std::map<std::string, bool> robotsAnswers;         // by host; false: did not answer
    std::map<std::string, RobotsFetch> robotsFetches;  // by host; Fetched when absent
    std::map<std::string, RobotsState> robots;         // by host, once parsed
    std::map<std::string, RobotsState> verdicts;       // by URL, overriding the host's
    std::map<std::string, uint32_t> crawlDelays;       // by host, in milliseconds
    std::function<void(const UrlEntry&)> onFetch;      // runs before each document fetch
    std::function<void(const UrlEntry&)> onRobots;     // runs before each robots fetch

    // The time of the run, which only waits and fetches move on.
    std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
    std::chrono::milliseconds fetchTime{0};  // how long each fetch lasts

    // "fetch URL", "robots URL", "not responding HOST", "wait MS", hooks.
    std::vector<std::string> events;
    // The URLs of the document fetches among events, in order.
    std::vector<std::string> fetchedUrls() const;

  private:
    RecordingFrontEnd& frontEnd_;
    HttpReply lastReply_;
    std::map<std::string, int> fetchCounts_;  // by URL
};

// An output that converts every document unless told otherwise, growing by
// documentSize bytes each; it may list links through AddUrl as the converter does.
class FakeOutput : public RunOutput {
  public:
    bool begin(const JobSettings& settings, RetrievalRun& run) override;
    bool convertDocument(uint8_t level, bool* deleteInputOut, uint32_t* outputSizeOut,
                         uint32_t urlId, const FetchRecord* fetch) override;
    EmptyDocument emptyDocument() const override { return empty; }
    void end() override;
    void discard() override;
    const Error* writeFailure() const override { return failure ? &*failure : nullptr; }
    uint32_t sizeOnDisk() const override { return size; }

    bool opens = true;
    // The document (by URL) whose conversion meets a full disk; whether
    // closing the output does.
    std::string diskFullAt;
    bool closingFails = false;
    std::optional<Error> failure;
    uint32_t documentSize = 100;
    std::map<std::string, bool> converts;  // by URL; true when absent
    // Links of each document (by URL), resolved against it and added at level + 1
    // (also when its conversion then fails).
    std::map<std::string, std::vector<std::string>> links;
    bool deletesInput = true;
    // Documents (by URL) that write nothing, and why.
    std::map<std::string, EmptyDocument> emptyDocuments;
    EmptyDocument empty = EmptyDocument::None;  // of the last document converted

    uint32_t size = 0;
    RetrievalRun* run = nullptr;
    // "begin", "convert ID URL", "end".
    std::vector<std::string> events;
};

// A front-end, network and output with a run over them, set up with settings.
struct RunFixture {
    explicit RunFixture(const JobSettings& settings);

    // Starts the run from a start URL or project file, discarding the errors
    // that end a run early, as a front-end does.
    void start(std::string_view projectFileName, std::string_view startUrl);

    JobSettings settings;
    RecordingFrontEnd frontEnd;
    FakeNetwork network{frontEnd};
    FakeOutput output;
    std::unique_ptr<RetrievalRun> run;
};

// Settings for tests: no pause, no log, the given destination.
JobSettings TestSettings(const std::string& destination = "/nonexistent/out.vff");

}  // namespace gtrx::test
