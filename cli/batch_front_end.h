// The batch front-end: a run's status window and message boxes on a
// terminal (or in a log of plain lines), without windows.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/console.h"
#include "engine/front_end.h"
#include "engine/net_library.h"
#include "platform/window.h"

namespace gtrx {

struct RetrievalRun;

struct BatchFrontEndSettings {
    bool attended = false;            // questions are asked on the console
    bool writeFailedProject = false;  // the failed-URL project file question is answered Yes
    uint32_t timeoutSeconds = 0;      // a transfer idle this long is skipped; 0: never
    uint64_t transferLimitBytes = 0;  // a transfer that receives more is skipped; 0: none
};

// Stands in for the status window in batch runs. Its platform window is the
// progress window of the network library's sessions and handles what the
// library sends there: status texts and byte counts for the progress display,
// error ids that mean the host did not answer (HostFailureSeen), and error
// texts, which go to the run's log and, once per fetch, to the console with
// the URL, so that a failure shows its reason where the user looks. Its timer, dispatched by the
// blocking hook while the library waits, notices Ctrl-C (a confirmed Cancel, which aborts the
// transfer and closes the window) and transfers that receive nothing for too long; those, and
// transfers that pass the size limit, are aborted like Skip Current. SIGTERM and SIGHUP are a
// confirmed Cancel too, and a stop (StopRequested): the run keeps the previous output. Message
// boxes are printed with their caption; questions are asked on the console only in an attended run.
//
// The console must outlive the object.
class BatchFrontEnd : public FrontEnd {
  public:
    BatchFrontEnd(Console& console, const BatchFrontEndSettings& settings);
    ~BatchFrontEnd() override;
    BatchFrontEnd(const BatchFrontEnd&) = delete;
    BatchFrontEnd& operator=(const BatchFrontEnd&) = delete;

    // The run whose log receives the library's error texts; null for none.
    void setRun(RetrievalRun* run) { run_ = run; }

    int ShowMessageBox(const MessageBoxRequest& box) override;
    void UpdateStatusCounters(uint32_t bytesWritten, const std::string* url, uint32_t failed,
                              uint32_t retrieved, uint32_t left, bool finished,
                              bool started) override;
    void SetStatusText(const std::string& text) override;
    void EnableSkipCurrent(bool enable) override;
    void SetInlineImageCount(uint32_t n) override;
    void SetTransfersInProgress(uint32_t n) override;
    bool PumpStatusMessages() override;
    void StartAnimation() override {}
    void StopAnimation() override {}
    void PauseAnimation() override {}
    void ResumeAnimation() override {}
    bool CancelRequested() const override { return cancelRequested_; }
    bool StopRequested() const override { return stopRequested_; }
    bool SkipRequested() const override { return skipRequested_; }
    void ClearSkipRequested() override { skipRequested_ = false; }
    bool HostFailureSeen() const override { return hostFailureSeen_; }
    void ClearHostFailureSeen() override { hostFailureSeen_ = false; }
    void SetCurrentFetchUrl(const std::string* url) override;
    void DestroyShutdownNotice() override {}
    void ShowFetchProblem(const std::string& reason) override;
    OwnerWindow StatusWindow() const override { return window_; }

  private:
    using Clock = std::chrono::steady_clock;

    intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void onLibraryError(uint32_t id, const char* text);
    void onTick();
    // stop: a stop (SIGTERM, SIGHUP) rather than Ctrl-C's cancel.
    void confirmCancel(bool stop);
    // Gives up the transfer in progress as Skip Current does; reason goes
    // to the log and the console.
    void skipTransfer(const std::string& reason);
    void appendToLog(const std::string& text);
    // Prints why the fetch in progress failed, each reason once per fetch.
    void printFetchProblem(const std::string& reason);
    void showProgress(bool now);

    Console& console_;
    const BatchFrontEndSettings settings_;
    platform::WindowHandle window_ = 0;
    RetrievalRun* run_ = nullptr;

    bool cancelRequested_ = false;
    bool stopRequested_ = false;
    bool skipRequested_ = false;
    bool hostFailureSeen_ = false;
    const std::string* currentFetchUrl_ = nullptr;
    std::string fetchUrl_;                    // of the fetch in progress, or the last one
    std::vector<std::string> fetchProblems_;  // printed for that fetch
    bool transferSkipped_ = false;            // the transfer in progress was given up already
    Clock::time_point lastActivity_;
    Clock::time_point lastShown_;

    bool started_ = false;
    uint32_t retrieved_ = 0;
    uint32_t failed_ = 0;
    uint32_t left_ = 0;
    uint32_t images_ = 0;
    uint32_t transfers_ = 0;
    uint32_t destinationBytes_ = 0;
    uint32_t transferBytes_ = 0;
    std::string statusText_;
    std::string url_;
};

}  // namespace gtrx
