// The person-facing side of a run: message boxes and the status window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/message_box.h"

namespace gtrx {

// A window handle of the platform layer; 0 names no window.
using OwnerWindow = uintptr_t;

using platform::ButtonCancel;
using platform::ButtonNo;
using platform::ButtonOk;
using platform::ButtonYes;
using platform::MessageBoxRequest;
using platform::MessageButton;
using platform::MessageButtons;
using platform::MessageIcon;

struct RunOutcome;

// What a run needs of the person in front of it. The GUI implements it with
// real windows, the batch front-end with the terminal; a run never knows
// which. Everything is called on the one user-interface thread. While a box is
// shown, and inside PumpStatusMessages, the status window's messages are
// dispatched, so after either the status window may be gone (a confirmed
// Cancel destroys it): every status operation then does nothing.
class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    // Shows a modal box and returns the button pressed: ButtonOk for an OK
    // box, ButtonYes or ButtonNo for a Yes/No box.
    virtual int ShowMessageBox(const MessageBoxRequest& box) = 0;

    // The status window's counters. url null leaves the current URL shown;
    // started shows the progress display once the list is built; finished
    // shows that the run is complete.
    virtual void UpdateStatusCounters(uint32_t bytesWritten, const std::string* url,
                                      uint32_t failed, uint32_t retrieved, uint32_t left,
                                      bool finished, bool started) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void EnableSkipCurrent(bool enable) = 0;
    // n = 0 leaves the count shown.
    virtual void SetInlineImageCount(uint32_t n) = 0;
    // How many transfers are in progress, while the run fetches documents
    // ahead of the one it converts (0 once it no longer does). Nothing by
    // default.
    virtual void SetTransfersInProgress(uint32_t /*n*/) {}
    // Dispatches the status window's pending messages; returns CancelRequested().
    virtual bool PumpStatusMessages() = 0;

    virtual void StartAnimation() = 0;
    virtual void StopAnimation() = 0;
    // Stops the animation, remembering whether it ran ...
    virtual void PauseAnimation() = 0;
    // ... and starts it again only if it did.
    virtual void ResumeAnimation() = 0;

    // Flags shared with the status window. Cancel, once confirmed, stays
    // requested for the rest of the run.
    virtual bool CancelRequested() const = 0;
    // The cancel is a stop: the program was told to end (SIGTERM, say), so
    // the run ends as after Cancel but keeps the previous output.
    virtual bool StopRequested() const { return false; }
    // Skip Current was confirmed during the fetch in progress.
    virtual bool SkipRequested() const = 0;
    virtual void ClearSkipRequested() = 0;
    // The network library reported that the host did not answer.
    virtual bool HostFailureSeen() const = 0;
    virtual void ClearHostFailureSeen() = 0;
    // The URL being fetched (null: none); while set, Cancel and Skip Current
    // abort the transfer. The text must outlive the fetch.
    virtual void SetCurrentFetchUrl(const std::string* url) = 0;
    // How Cancel and Skip Current abort the transfer in progress: the network
    // that runs the transfers sets it for its life (none: nothing to abort).
    // It may be called from inside the network's own waits.
    void SetTransferAbort(std::function<void()> abort) { abortTransfer_ = std::move(abort); }
    // Destroys the notice shown after a confirmed Cancel, if it is shown.
    virtual void DestroyShutdownNotice() = 0;
    // Why the fetch in progress failed, when the run learnt it rather than
    // the network library (whose error texts arrive at the status window on
    // their own): an HTTP error status. The run logs it too; a front-end that
    // shows the library's texts may show it with them. Nothing by default.
    virtual void ShowFetchProblem(const std::string& /*reason*/) {}

    // The run has closed its output and logged its statistics: outcome is
    // final. Called before the question whether to write a project file of
    // the failed URLs. Nothing by default.
    virtual void RunFinished(const RunOutcome& /*outcome*/) {}
    // Whether RunFinished shows the person how the run ended, the limit that
    // stopped it included, so that the limit needs no box of its own.
    virtual bool ShowsRunSummary() const { return false; }

    // The status window as the owner of a box, or 0 when it is gone.
    virtual OwnerWindow StatusWindow() const = 0;

  protected:
    void AbortTransfer() const {
        if (abortTransfer_) {
            abortTransfer_();
        }
    }

  private:
    std::function<void()> abortTransfer_;
};

}  // namespace gtrx
