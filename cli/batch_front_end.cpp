/*
 * Runs a retrieval's user interface on a console, driven by messages to a platform window. The run
 * reports counters and URLs through the overridden methods, while library messages and a timer
 * arrive in onMessage; both update the same fields, from which showProgress draws one line. An
 * interrupt is noticed either when the run pumps messages or on a timer tick, and closes the
 * window for good. From then on a zero window_ silences the display, though counters are still
 * recorded.
 */
#include "cli/batch_front_end.h"

#include <algorithm>

#include "cli/interrupt.h"
#include "cli/progress_line.h"
#include "engine/retrieval_run.h"
#include "engine/run_messages.h"

namespace gtrx {
namespace {

// How often the window's timer looks for Ctrl-C and idle transfers.
constexpr unsigned kTickMs = 100;
constexpr uintptr_t kTickTimer = 1;
// The progress line is redrawn at most this often for byte counts.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

const char* TextOf(intptr_t lParam) {
    const char* text = reinterpret_cast<const char*>(lParam);
    return text ? text : "";
}

}  // namespace

BatchFrontEnd::BatchFrontEnd(Console& console, const BatchFrontEndSettings& settings)
    : console_(console), settings_(settings) {
    window_ = platform::CreateWindowHandle(
        [this](platform::WindowHandle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
            // Called from inside the network library: nothing may escape.
            try {
                return onMessage(message, wParam, lParam);
            } catch (...) {
                return intptr_t{0};
            }
        });
    // The timer is what gets interrupts and idle transfers noticed when the library sends no
    // messages.
    platform::SetWindowTimer(window_, kTickTimer, kTickMs);
}

BatchFrontEnd::~BatchFrontEnd() {
    // The handle is already zero if a cancel closed the window.
    if (window_) {
        platform::DestroyWindowHandle(window_);
    }
    console_.clearProgress();
}

int BatchFrontEnd::ShowMessageBox(const MessageBoxRequest& box) {
    std::string line = MessageBoxLine(box);
    if (box.buttons == MessageButtons::Ok) {
        console_.printLine(line);
        return ButtonOk;
    }
    // The question is recognised by its wording: the text must equal the catalogue message
    // formatted without arguments and with the same limit. A caller that formats it differently
    // would get the ordinary treatment below.
    bool failedProjectQuestion =
        box.text == FormatMessage(IdGenerateProjectFileQuestion, {}, kBoxTextLimit);
    if (failedProjectQuestion && settings_.writeFailedProject) {
        console_.printLine(line + " Yes");
        return ButtonYes;
    }
    if (settings_.attended) {
        return console_.askYesNo(line) ? ButtonYes : ButtonNo;
    }
    // With nobody to ask, a question is answered No, and the answer is printed so that the output
    // shows what was decided.
    console_.printLine(line + " No");
    return ButtonNo;
}

void BatchFrontEnd::UpdateStatusCounters(uint32_t bytesWritten, const std::string* url,
                                         uint32_t failed, uint32_t retrieved, uint32_t left,
                                         bool finished, bool started) {
    retrieved_ = retrieved;
    failed_ = failed;
    left_ = left;
    // Once set this stays set; until then the progress line has no percentage.
    started_ = started_ || started;
    // Zero means no new size, so the last known one stays on display.
    if (bytesWritten != 0) {
        destinationBytes_ = bytesWritten;
    }
    if (!window_) {
        return;
    }
    if (started) {
        statusText_.clear();
    }
    if (url) {
        url_ = *url;
        transferBytes_ = 0;
    }
    if (finished) {
        url_.clear();
        statusText_ = FormatMessage(IdRetrievalCompleted, {}, kBoxTextLimit);
    }
    // Without a live progress line, each new URL gets a line of its own, which makes a log
    // readable.
    if (url && !console_.live()) {
        console_.printLine(
            FormatUrlLine({ProgressPercent(failed_, retrieved_, left_), retrieved_, failed_, left_,
                           images_, destinationBytes_, "", url_, 0}));
    }
    showProgress(true);
}

void BatchFrontEnd::SetStatusText(const std::string& text) {
    if (window_) {
        statusText_ = text;
        showProgress(true);
    }
}

// There is no button to enable: Ctrl-C is the only control.
void BatchFrontEnd::EnableSkipCurrent(bool) {}

void BatchFrontEnd::SetInlineImageCount(uint32_t n) {
    if (window_ && n != 0) {
        images_ = n;
        showProgress(true);
    }
}

void BatchFrontEnd::SetTransfersInProgress(uint32_t n) {
    if (window_ && n != transfers_) {
        transfers_ = n;
        showProgress(false);
    }
}

bool BatchFrontEnd::PumpStatusMessages() {
    // The interrupt is looked at before pumping: it closes the window, and the pump is then
    // skipped.
    if (Interrupt interrupt = TakeInterrupt(); interrupt != Interrupt::None) {
        confirmCancel(interrupt == Interrupt::Stop);
    }
    if (window_) {
        platform::PumpWindowMessages(window_);
    }
    return cancelRequested_;
}

void BatchFrontEnd::SetCurrentFetchUrl(const std::string* url) {
    // The robots file is fetched under its document's URL first: a problem
    // both share is shown once.
    if (url && *url != fetchUrl_) {
        fetchUrl_ = *url;
        fetchProblems_.clear();
    }
    // The pointer is kept, not the text, so the caller's string must stay alive until the next
    // call. Null means no transfer is in progress, which turns off the size and idle checks.
    currentFetchUrl_ = url;
    transferSkipped_ = false;
    lastActivity_ = Clock::now();
}

intptr_t BatchFrontEnd::onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case TROVEL_STATUS_TEXT_MESSAGE:
            lastActivity_ = Clock::now();
            statusText_ = TextOf(lParam);
            showProgress(false);
            // Pumping from inside the handler lets an interrupt take effect during a long
            // transfer. It may close the window, so it comes last, after the text has been copied
            // and shown.
            PumpStatusMessages();
            break;
        case TROVEL_BYTE_COUNT_MESSAGE:
            lastActivity_ = Clock::now();
            transferBytes_ = static_cast<uint32_t>(lParam);
            // The limit itself is still allowed: with 102400 bytes, a count of 102400 passes and
            // 102401 gives the transfer up, with 100 (KB) in the message. transferSkipped_ keeps
            // further counts of the same transfer from aborting it again.
            if (settings_.transferLimitBytes != 0 &&
                transferBytes_ > settings_.transferLimitBytes && currentFetchUrl_ &&
                !transferSkipped_) {
                skipTransfer(FormatMessage(IdTransferTooLarge,
                                           {*currentFetchUrl_, settings_.transferLimitBytes / 1024},
                                           kRunMessageLimit));
            }
            showProgress(false);
            PumpStatusMessages();
            break;
        case TROVEL_ERROR_TEXT_MESSAGE:
            // The error id is in the low 16 bits of wParam.
            onLibraryError(static_cast<uint32_t>(wParam & 0xffff), TextOf(lParam));
            break;
        case platform::kTimerMessage:
            onTick();
            break;
        default:
            break;
    }
    return 0;
}

// A failed fetch is reported by the run itself (id 52): the library's general
// failure would only say the same again.
void BatchFrontEnd::onLibraryError(uint32_t id, const char* text) {
    // Noted before the filter below, so a muted or general error still counts as a host failure.
    if (MeansHostDidNotAnswer(id)) {
        hostFailureSeen_ = true;
    }
    if (id != kLibraryErrorRetrieve && !(run_ && run_->fetchProblemsMuted)) {
        appendToLog(text);
        printFetchProblem(text);
    }
}

void BatchFrontEnd::ShowFetchProblem(const std::string& reason) {
    printFetchProblem(reason);
}

void BatchFrontEnd::printFetchProblem(const std::string& reason) {
    if (std::find(fetchProblems_.begin(), fetchProblems_.end(), reason) != fetchProblems_.end()) {
        return;
    }
    fetchProblems_.push_back(reason);
    console_.printLine(reason + "  (" + fetchUrl_ + ")");
}

void BatchFrontEnd::onTick() {
    if (Interrupt interrupt = TakeInterrupt(); interrupt != Interrupt::None) {
        confirmCancel(interrupt == Interrupt::Stop);
        return;
    }
    // Status texts and byte counts restart the idle clock; error texts do not. With a timeout of
    // 30 seconds, a transfer silent since second 0 is given up at the first tick at or after
    // second 30.
    if (currentFetchUrl_ && !transferSkipped_ && settings_.timeoutSeconds != 0 &&
        Clock::now() - lastActivity_ >= std::chrono::seconds(settings_.timeoutSeconds)) {
        skipTransfer(FormatMessage(
            IdTransferTimedOut, {settings_.timeoutSeconds, *currentFetchUrl_}, kRunMessageLimit));
    }
    showProgress(false);
}

void BatchFrontEnd::confirmCancel(bool stop) {
    // The first interrupt decides: a stop that follows a cancel does not turn it into a stop.
    if (cancelRequested_) {
        return;
    }
    // The flags are set before the abort, so a call that gets back here meanwhile returns at once.
    cancelRequested_ = true;
    stopRequested_ = stop;
    if (currentFetchUrl_) {
        AbortTransfer();
    }
    platform::DestroyWindowHandle(window_);
    // Zero tells the display methods and the destructor that the window is gone.
    window_ = 0;
    console_.clearProgress();
    console_.printLine(stop ? "Stopped: the previous output is kept; writing the statistics (a "
                              "second signal quits at once)..."
                            : "Cancelled: closing the output files and writing the statistics "
                              "(Ctrl-C again quits at once)...");
}

void BatchFrontEnd::skipTransfer(const std::string& reason) {
    // The two flags end differently: this one lasts until the next SetCurrentFetchUrl, while
    // skipRequested_ lasts until the run clears it.
    transferSkipped_ = true;
    skipRequested_ = true;
    appendToLog(reason);
    console_.printLine(reason);
    AbortTransfer();
}

void BatchFrontEnd::appendToLog(const std::string& text) {
    if (run_) {
        AppendLogLine(*run_, text);
    }
}

void BatchFrontEnd::showProgress(bool now) {
    if (!console_.live() || !window_) {
        return;
    }
    Clock::time_point time = Clock::now();
    // A skipped redraw loses nothing, since the fields keep the newest values and a later message
    // or tick draws them.
    if (!now && time - lastShown_ < kRedrawInterval) {
        return;
    }
    lastShown_ = time;
    ProgressState state{started_ ? ProgressPercent(failed_, retrieved_, left_) : std::nullopt,
                        retrieved_,
                        failed_,
                        left_,
                        images_,
                        destinationBytes_,
                        statusText_,
                        url_,
                        transferBytes_,
                        transfers_};
    // One column is left free, because writing in the last one can make a terminal wrap to a new
    // line.
    console_.showProgress(FormatProgressLine(state, console_.width() - 1));
}

}  // namespace gtrx
