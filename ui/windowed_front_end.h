// The windowed program's front-end: message boxes, and the status window
// that stands for a run while it is in progress.
#pragma once

#include <cstdint>
#include <string>

#include "engine/front_end.h"
#include "engine/net_library.h"
#include "platform/dialog.h"

namespace gtrx {

struct RetrievalRun;

// One object serves the program for its whole life; the status window
// itself exists from open() until close() or a confirmed Cancel, and every
// status operation does nothing while it does not.
//
// The window shows the URL being fetched with the bytes received for it,
// the status text, the counters, the destination size, a percentage bar and
// an animated icon. It is the progress window of the network library's
// sessions (StatusWindow()): status
// texts and byte counts show in it, error ids that mean the host did not
// answer set HostFailureSeen, and error texts go to the run's log. Cancel
// (the button, Esc, the close box) and Skip Current ask before they act;
// a confirmed Cancel aborts the fetch in progress, destroys the window and
// shows a notice until the fetch has returned. Why a fetch failed (the
// library's error text with the system's reason, or the HTTP status) is shown
// in the error box that names its URL. At the end of the run the status
// window gives way to the run's summary (ui/run_summary.h).
class WindowedFrontEnd : public FrontEnd {
  public:
    WindowedFrontEnd() = default;
    ~WindowedFrontEnd() override;
    WindowedFrontEnd(const WindowedFrontEnd&) = delete;
    WindowedFrontEnd& operator=(const WindowedFrontEnd&) = delete;

    // Opens the status window, owned by owner: it shows that the list is
    // being built, clears CancelRequested and starts the animation.
    void open(platform::WindowHandle owner);
    // Destroys the status window if it is still open.
    void close();
    // The run whose log receives the library's error texts; null for none.
    void setRun(RetrievalRun* run) { currentRun_ = run; }

    int ShowMessageBox(const MessageBoxRequest& box) override;
    void UpdateStatusCounters(uint32_t bytesWritten, const std::string* url, uint32_t failed,
                              uint32_t retrieved, uint32_t left, bool finished,
                              bool started) override;
    void SetStatusText(const std::string& text) override;
    void EnableSkipCurrent(bool enable) override;
    void SetInlineImageCount(uint32_t n) override;
    void SetTransfersInProgress(uint32_t n) override;
    bool PumpStatusMessages() override;
    void StartAnimation() override;
    void StopAnimation() override;
    void PauseAnimation() override;
    void ResumeAnimation() override;
    bool CancelRequested() const override { return cancelRequested_; }
    bool SkipRequested() const override { return skipRequested_; }
    void ClearSkipRequested() override { skipRequested_ = false; }
    bool HostFailureSeen() const override { return hostFailureSeen_; }
    void ClearHostFailureSeen() override { hostFailureSeen_ = false; }
    void SetCurrentFetchUrl(const std::string* url) override;
    void DestroyShutdownNotice() override;
    void ShowFetchProblem(const std::string& reason) override { fetchProblem_ = reason; }
    void RunFinished(const RunOutcome& outcome) override;
    bool ShowsRunSummary() const override { return true; }
    OwnerWindow StatusWindow() const override { return window_; }

    // Whether the notice shown after a confirmed Cancel is up.
    bool shutdownNoticeShown() const { return shutdownNotice_ != 0; }

  private:
    intptr_t onMessage(platform::Dialog& dialog, uint32_t message, uintptr_t wParam,
                       intptr_t lParam);
    void onInit(platform::Dialog& dialog);
    void onCancel();
    void onSkipCurrent();
    void onLibraryError(uint32_t id, const char* text);
    void showNextFrame();
    void drawProgressBar(platform::Painter& painter) const;
    platform::Dialog* window() const { return platform::FindDialog(window_); }

    platform::WindowHandle window_ = 0;
    platform::WindowHandle shutdownNotice_ = 0;
    RetrievalRun* currentRun_ = nullptr;
    const std::string* currentFetchUrl_ = nullptr;
    // The URL of the last fetch, and why it failed; empty when it did not.
    std::string lastFetchUrl_;
    std::string fetchProblem_;
    bool cancelRequested_ = false;
    bool skipRequested_ = false;
    bool hostFailureSeen_ = false;
    uint32_t percent_ = 0;  // the last percentage shown
    uint32_t transfersShown_ = 0;
    int nextFrame_ = 0;
    bool animationStopped_ = true;
    bool stoppedBeforePause_ = true;
};

}  // namespace gtrx
