/*
 * Shows a run's progress in a modeless status window and carries Cancel and Skip back to the run.
 * The run updates the controls through the public methods, while the network library reports text,
 * byte counts and errors as messages to the same window procedure. PumpStatusMessages dispatches
 * what is waiting, so that the buttons and the timer work during a run, and its result tells of a
 * cancel. Because a dispatched message can close the window, the methods look it up afresh and do
 * nothing when it is gone. Once the run finishes, the summary dialog takes the window's place.
 */
#include "ui/windowed_front_end.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/retrieval_run.h"
#include "engine/run_messages.h"
#include "engine/status_figures.h"
#include "ui/dialog_templates.h"
#include "ui/icons.h"
#include "ui/run_summary.h"

namespace gtrx {
namespace {

using namespace status_window;

constexpr uintptr_t kAnimationTimer = 1;
// About 14 frames a second (1000 / 72).
constexpr unsigned kAnimationPeriodMs = 72;

constexpr platform::Color kBlue{0, 0, 255};
constexpr platform::Color kWhite{255, 255, 255};

// The message carries a pointer in its integer parameter. Null becomes an empty text, so the
// callers can use the result without a check.
const char* TextOf(intptr_t lParam) {
    const char* text = reinterpret_cast<const char*>(lParam);
    return text ? text : "";
}

// Errors that say a call is still under way, never why it failed.
bool IsReason(int error) {
    return error != 0 && error != EAGAIN && error != EWOULDBLOCK && error != EINPROGRESS &&
           error != EINTR;
}

// Reacts to nothing but its creation, so the notice has no way to close itself and stays until
// DestroyShutdownNotice.
intptr_t ShutdownNoticeProcedure(platform::Dialog& dialog, uint32_t message, uintptr_t, intptr_t) {
    if (message == platform::kInitDialogMessage) {
        platform::CenterWindow(dialog);
    }
    return 0;
}

}  // namespace

// The status window's callback holds this object's address, so the window must be gone before the
// object is. Both calls do nothing when their window no longer exists.
WindowedFrontEnd::~WindowedFrontEnd() {
    close();
    DestroyShutdownNotice();
}

void WindowedFrontEnd::open(platform::WindowHandle owner) {
    // The handle is not taken from this call: onInit stores it while the dialog is being created,
    // because the animation timer already needs it there.
    platform::CreateModelessDialog(
        StatusWindowTemplate(), owner,
        [this](platform::Dialog& dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
            // Also called from inside the network library: nothing may escape.
            try {
                return onMessage(dialog, message, wParam, lParam);
            } catch (...) {
                return intptr_t{0};
            }
        });
}

void WindowedFrontEnd::close() {
    // Clearing the handle makes a second close harmless, which happens when a cancelled run also
    // reports that it has finished.
    if (window_) {
        platform::DestroyDialog(window_);
        window_ = 0;
    }
}

// Adds the reason only to a Stop box whose text contains the last URL fetched; other boxes pass
// unchanged and leave the reason waiting. The test for an empty URL matters because an empty
// string is found in any text.
int WindowedFrontEnd::ShowMessageBox(const MessageBoxRequest& box) {
    // The error box that names the failed fetch's URL says why it failed.
    if (box.icon != MessageIcon::Stop || fetchProblem_.empty() || lastFetchUrl_.empty() ||
        box.text.find(lastFetchUrl_) == std::string::npos) {
        return platform::ShowMessageBox(box);
    }
    MessageBoxRequest withReason = box;
    // Taking the reason out while adding it shows it in one box only.
    withReason.text += "\n\n" + std::exchange(fetchProblem_, "");
    return platform::ShowMessageBox(withReason);
}

void WindowedFrontEnd::SetCurrentFetchUrl(const std::string* url) {
    // Keeps the pointer, not the text, so the string must live until the next call replaces it or
    // passes null. The copy in lastFetchUrl_ outlasts the fetch, for an error box that comes after
    // it.
    currentFetchUrl_ = url;
    if (url) {
        lastFetchUrl_ = *url;
        // A reason left from the previous fetch would keep onLibraryError from recording the new
        // one, since it stores the first only.
        fetchProblem_.clear();
        errno = 0;  // so that a reason the library leaves is its own
    }
}

void WindowedFrontEnd::RunFinished(const RunOutcome& outcome) {
    // The status window goes first, so that the summary does not open beside it.
    close();
    // Whether the log is still open tells the summary that the run had one, so the log must not be
    // closed before this call.
    if (currentRun_ && currentRun_->settings) {
        ShowRunSummary(SummarizeRun(outcome, *currentRun_->settings, currentRun_->log.isOpen()),
                       *this);
    }
}

void WindowedFrontEnd::UpdateStatusCounters(uint32_t bytesWritten, const std::string* url,
                                            uint32_t failed, uint32_t retrieved, uint32_t left,
                                            bool finished, bool started) {
    platform::Dialog* dialog = window();
    if (!dialog) {
        return;
    }
    dialog->setText(kRetrieved, std::to_string(retrieved));
    dialog->setText(kFailed, std::to_string(failed));
    dialog->setText(kLeftToGo, std::to_string(left));
    if (started) {
        dialog->setText(kStatusText, "");
        // Shown before the percentage is worked out below, which is passed on only to a visible
        // bar; the starting call can then draw it at once.
        dialog->showControl(kProgressBar, true);
        dialog->showControl(kAnimation, true);
        dialog->repaint();
    }
    // A new URL means a new transfer, so its byte count starts again from zero.
    if (url) {
        dialog->setText(kCurrentUrl, *url);
        dialog->moveCaretToEnd(kCurrentUrl);
        dialog->setText(kTransferred, "0 Bytes");
    }
    if (finished) {
        dialog->setText(kCurrentUrl, "");
        // The number left decides the wording: finished with 0 left reads as completed, with 3
        // left as stopped.
        dialog->setText(kStatusText, left == 0
                                         ? FormatMessage(IdRetrievalCompleted, {}, kBoxTextLimit)
                                         : std::string("Retrieval Stopped!"));
    }
    // Zero means no new size, and the one shown stays.
    if (bytesWritten != 0) {
        dialog->setText(kDestinationSize, GroupDigits(bytesWritten) + " Bytes");
    }
    std::optional<uint32_t> percent = ProgressPercent(failed, retrieved, left);
    // Without a percentage the bar keeps its last state. The value must be stored before the
    // control is invalidated, because drawProgressBar reads it when the paint message comes.
    if (percent && dialog->visible(kProgressBar)) {
        percent_ = *percent;
        dialog->invalidate(kProgressBar);
    }
    dialog->repaint();
}

void WindowedFrontEnd::SetStatusText(const std::string& text) {
    if (platform::Dialog* dialog = window()) {
        dialog->setText(kStatusText, text);
        dialog->repaint();
    }
}

void WindowedFrontEnd::EnableSkipCurrent(bool enable) {
    if (platform::Dialog* dialog = window()) {
        dialog->enable(kSkipCurrent, enable);
        dialog->repaint();
    }
}

void WindowedFrontEnd::SetInlineImageCount(uint32_t n) {
    platform::Dialog* dialog = window();
    // A count of zero is not shown; the field keeps what it had.
    if (dialog && n != 0) {
        dialog->setText(kInlineImages, std::to_string(n));
        dialog->repaint();
    }
}

void WindowedFrontEnd::SetTransfersInProgress(uint32_t n) {
    platform::Dialog* dialog = window();
    // Repaints only when the number differs from the one shown last, so repeated calls with the
    // same count cost nothing.
    if (dialog && n != transfersShown_) {
        transfersShown_ = n;
        dialog->setText(kTransfers, std::to_string(n));
        dialog->repaint();
    }
}

bool WindowedFrontEnd::PumpStatusMessages() {
    platform::WindowMessage message;
    // The conditions are tested again after each message, because a dispatched Cancel sets the
    // flag and clears window_ in the middle of the loop.
    while (!cancelRequested_ && window_ && platform::PeekWindowMessage(window_, &message)) {
        platform::DispatchWindowMessage(message);
    }
    return cancelRequested_;
}

void WindowedFrontEnd::StartAnimation() {
    animationStopped_ = false;
    if (window_) {
        platform::SetWindowTimer(window_, kAnimationTimer, kAnimationPeriodMs);
    }
}

void WindowedFrontEnd::StopAnimation() {
    animationStopped_ = true;
    if (platform::Dialog* dialog = window()) {
        platform::KillWindowTimer(window_, kAnimationTimer);
        dialog->setIcon(kAnimation, kStillIconId);
    }
}

void WindowedFrontEnd::PauseAnimation() {
    // Remembers whether the animation stood still already, so that ResumeAnimation does not start
    // one that was stopped on purpose. There is one flag, so pauses must not be nested: the inner
    // one would record "stopped" and the animation would stay still.
    stoppedBeforePause_ = animationStopped_;
    StopAnimation();
}

void WindowedFrontEnd::ResumeAnimation() {
    if (window_ && !stoppedBeforePause_) {
        StartAnimation();
    }
}

void WindowedFrontEnd::DestroyShutdownNotice() {
    if (shutdownNotice_) {
        platform::DestroyDialog(shutdownNotice_);
        shutdownNotice_ = 0;
    }
}

intptr_t WindowedFrontEnd::onMessage(platform::Dialog& dialog, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam) {
    switch (message) {
        case platform::kInitDialogMessage:
            onInit(dialog);
            break;
        case platform::kCommandMessage:
            if (wParam == kCancel) {
                onCancel();
            } else if (wParam == kSkipCurrent) {
                onSkipCurrent();
            }
            break;
        case platform::kTimerMessage:
            if (wParam == kAnimationTimer) {
                showNextFrame();
            }
            break;
        case platform::kPaintControlMessage:
            if (wParam == kProgressBar) {
                // For this message lParam is the address of the painter, which is used during the
                // call only.
                drawProgressBar(*reinterpret_cast<platform::Painter*>(lParam));
            }
            break;
        case TROVEL_STATUS_TEXT_MESSAGE:
            dialog.setText(kStatusText, TextOf(lParam));
            dialog.repaint();
            // Lets the buttons work while the library is busy inside a call. A Cancel handled here
            // destroys the window, so dialog must not be used after this line.
            PumpStatusMessages();
            break;
        case TROVEL_BYTE_COUNT_MESSAGE:
            dialog.setText(kTransferred, std::to_string(static_cast<uint32_t>(lParam)) + " Bytes");
            dialog.repaint();
            PumpStatusMessages();
            break;
        case TROVEL_ERROR_TEXT_MESSAGE:
            // The low 16 bits of wParam hold the error's number.
            onLibraryError(static_cast<uint32_t>(wParam & 0xffff), TextOf(lParam));
            break;
        default:
            break;
    }
    return 0;
}

void WindowedFrontEnd::onInit(platform::Dialog& dialog) {
    // Clears the cancel of an earlier run; otherwise the first pump of this one would report it at
    // once.
    cancelRequested_ = false;
    // Must come before StartAnimation, which sets no timer without a handle.
    window_ = dialog.handle();
    animationStopped_ = true;
    platform::CenterWindow(dialog);
    StartAnimation();
}

void WindowedFrontEnd::onCancel() {
    PauseAnimation();
    // The question is put with the animation paused and the run waiting. Every answer but Yes goes
    // on as before.
    if (ShowMessage(*this, window_, true, IdConfirmCancel) != ButtonYes) {
        ResumeAnimation();
        return;
    }
    // Set before the abort, so that a pump called while the transfer is being broken off returns
    // true without dispatching more.
    cancelRequested_ = true;
    StopAnimation();
    if (currentFetchUrl_) {
        AbortTransfer();
    }
    close();
    // Has no owner, since the status window has just been destroyed.
    shutdownNotice_ =
        platform::CreateModelessDialog(ShutdownNoticeTemplate(), 0, ShutdownNoticeProcedure);
}

void WindowedFrontEnd::onSkipCurrent() {
    PauseAnimation();
    // Copies the text before asking, and stays empty when no fetch is under way.
    std::string url = currentFetchUrl_ ? *currentFetchUrl_ : "";
    if (ShowMessage(*this, window_, true, IdConfirmSkip, {url}) == ButtonYes) {
        // The flag is up before the transfer is aborted, so it can be seen as soon as the fetch
        // returns.
        skipRequested_ = true;
        AbortTransfer();
    }
    ResumeAnimation();
}

// A failed fetch is reported by the run itself (id 52): the library's general
// failure would only say the same again.
void WindowedFrontEnd::onLibraryError(uint32_t id, const char* text) {
    // Read first of all, because the string work and logging below may change errno.
    int systemError = errno;
    // The first error of a fetch says why; the library may report the same
    // again while it cleans up, and its general failure comes last.
    if (fetchProblem_.empty()) {
        fetchProblem_ = text;
        // The system's words are added only when errno names a real cause: "No connection" with
        // ECONNREFUSED becomes "No connection (Connection refused)", while EAGAIN adds nothing.
        if (IsReason(systemError)) {
            fetchProblem_ += std::string(" (") + std::strerror(systemError) + ")";
        }
    }
    if (MeansHostDidNotAnswer(id)) {
        hostFailureSeen_ = true;
    }
    if (id != kLibraryErrorRetrieve && currentRun_) {
        LogFetchProblem(*currentRun_, text);
    }
}

void WindowedFrontEnd::showNextFrame() {
    if (platform::Dialog* dialog = window()) {
        dialog->setIcon(kAnimation, kFirstFrameIconId + nextFrame_);
        // Steps through consecutive icon ids and wraps: with four frames, 3 is followed by 0. The
        // position is kept while paused, so the animation goes on where it left off.
        nextFrame_ = (nextFrame_ + 1) % kAnimationFrameCount;
    }
}

// A blue bar growing from the left, with the percentage centred on it:
// white over the filled part, blue over the rest.
void WindowedFrontEnd::drawProgressBar(platform::Painter& painter) const {
    // A value above 100 draws nothing, and past this check the filled part cannot be wider than
    // the bar.
    if (percent_ > 100) {
        return;
    }
    platform::Rect client = painter.clientRect();
    // Leaves one pixel free on each side of the control.
    platform::Rect inner{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    std::string text = std::to_string(percent_) + "%";
    int x = inner.right / 2;
    int y = (inner.bottom - painter.textHeight("X")) / 2;
    platform::Rect empty = inner;
    if (percent_ > 0) {
        // Multiplies before dividing, as 25 / 100 alone would be 0 in integers. In a control 202
        // wide, inner.right is 201, and 25 percent ends the filled part at 201 * 25 / 100 = 50. At
        // 100 it ends at inner.right and the empty part has no width.
        platform::Rect filled{inner.left, inner.top, inner.right * static_cast<int>(percent_) / 100,
                              inner.bottom};
        painter.drawTextOpaque(text, x, y, filled, kWhite, kBlue);
        empty.left = filled.right;
    }
    // Draws the same text at the same point as the filled part did, so the two halves of a digit
    // cut by the edge fit together. At 0 percent this call paints the whole bar.
    painter.drawTextOpaque(text, x, y, empty, kBlue, kWhite);
}

}  // namespace gtrx
