/*
 * Puts the end of a run into words and shows them in a modal dialog. SummarizeRun does the wording
 * without touching a window, and ShowRunSummary only displays the finished strings and starts the
 * programs behind its buttons. Heading and Reason each test their cases in order of importance, a
 * failed write first, and the first match wins. The two must be kept in step, so that the title
 * and the explanation speak of the same event.
 */
#include "ui/run_summary.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/run_messages.h"
#include "platform/process.h"
#include "platform/program_files.h"
#include "ui/dialog_templates.h"

namespace gtrx {
namespace {

using namespace run_summary;

// The Setup dialog's names of the two limits.
constexpr char kOutputSizeField[] = "Maximum Output File Size (in Kilobytes)";
constexpr char kMaxDocsField[] = "Maximum # of Documents to Retrieve";

// An empty path stays empty instead of turning into the current directory. In /data, "out" becomes
// "/data/out"; when getcwd fails the relative path is returned unchanged.
std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path.front() == '/') {
        return path;
    }
    char directory[PATH_MAX];
    return getcwd(directory, sizeof directory) ? std::string(directory) + "/" + path : path;
}

// The size the listed URLs would need at the rate of those gathered, in KB.
uint64_t ProjectedOutputKB(const RunOutcome& outcome) {
    // Needs outcome.retrieved above zero, since the next line divides by it; Reason checks that
    // before calling. The sum is made in 64 bits so that two large counts cannot wrap.
    uint64_t documents = uint64_t{outcome.retrieved} + outcome.notTried;
    // Multiplying before dividing keeps the fraction. With 10 retrieved, 30 not tried and
    // 1,024,000 bytes written, 40 documents need 4,096,000 bytes, which is 4000 KB.
    uint64_t bytes = uint64_t{outcome.destinationSize} * documents / outcome.retrieved;
    // Adding 1023 rounds up, so 1025 bytes count as 2 KB. The cap is the largest size the Setup
    // dialog accepts, so the advice can be followed there.
    return std::min<uint64_t>((bytes + 1023) / 1024, kMaxOutputSizeKB);
}

// Gives the first cause that applies. Single failures are mentioned only when nothing stronger
// ended the run, and the text is empty when there is nothing to explain.
std::string Reason(const RunOutcome& outcome, const JobSettings& settings, bool logWritten) {
    std::string left = std::to_string(outcome.notTried);
    if (outcome.outputWriteFailed) {
        return "The flat file could not be written (see the message before this one); the "
               "previous flat file, if there was one, is kept.";
    }
    switch (outcome.stopReason) {
        case StopReason::OutputSizeReached: {
            std::string reason = "The flat file reached its largest size, " +
                                 std::to_string(settings.max_output_size) + " KB, with " + left +
                                 " listed URLs not gathered. To gather them, raise \"" +
                                 kOutputSizeField + "\" in Setup";
            // Without a retrieved document there is no rate to project from, and the projection
            // would divide by zero, so the advice then names no size.
            if (outcome.retrieved > 0) {
                reason += " to about " + std::to_string(ProjectedOutputKB(outcome)) + " KB or more";
            }
            return reason + ".";
        }
        case StopReason::Cancelled:
            return "The run was cancelled with " + left + " listed URLs not gathered.";
        case StopReason::Stopped:
            return "The run was told to stop (SIGTERM or SIGHUP); the previous flat file, if "
                   "there was one, is kept.";
        // A failed write is told from the outputWriteFailed flag above. These two values settle
        // nothing here, and the checks after the switch go on.
        case StopReason::OutputWriteFailed:
        case StopReason::None:
            break;
    }
    if (outcome.listFull) {
        return "The list reached its largest number of documents, " +
               std::to_string(settings.max_docs) +
               ", so links to further documents were left out. To gather them, raise \"" +
               kMaxDocsField + "\" in Setup above " + std::to_string(settings.max_docs) +
               " (at most " + std::to_string(kMaxDocsLimit) + ").";
    }
    if (outcome.failures > 0) {
        return std::to_string(outcome.failures) + " URLs could not be retrieved" +
               (logWritten ? "; the log names each one with the reason." : ".");
    }
    return "";
}

std::string Heading(const RunOutcome& outcome) {
    if (outcome.outputWriteFailed) {
        return FormatMessage(IdRetrievalStopped, {}, kBoxTextLimit);
    }
    if (outcome.stopReason == StopReason::Cancelled) {
        return FormatMessage(IdRetrievalCancelled, {}, kBoxTextLimit);
    }
    // A full list counts as a limit even when every listed URL was gathered, because links beyond
    // it were left out.
    if (outcome.stopReason == StopReason::OutputSizeReached || outcome.listFull) {
        return "Retrieval Stopped at a Limit";
    }
    return FormatMessage(IdRetrievalCompleted, {}, kBoxTextLimit);
}

// Hands file over as the program's single argument. On failure the box names the program and is
// owned by the window whose button was pressed.
void StartOrSay(FrontEnd& frontEnd, platform::WindowHandle owner, const std::string& program,
                const std::string& file) {
    if (platform::StartDetached(program, {file})) {
        return;
    }
    MessageBoxRequest box;
    box.owner = owner;
    box.text = "Cannot run " + program + " (" + std::strerror(errno) + ")";
    frontEnd.ShowMessageBox(box);
}

}  // namespace

RunSummary SummarizeRun(const RunOutcome& outcome, const JobSettings& settings, bool logWritten) {
    RunSummary summary;
    summary.heading = Heading(outcome);
    summary.counts = "Retrieved: " + std::to_string(outcome.retrieved) +
                     "    Failed: " + std::to_string(outcome.failures) +
                     "    Not gathered: " + std::to_string(outcome.notTried);
    summary.reason = Reason(outcome, settings, logWritten);
    summary.destination = AbsolutePath(settings.destination);
    // An empty name does double duty: it says that there was no log, and it keeps Show Log
    // disabled.
    summary.logFile = logWritten ? AbsolutePath(settings.logfile) : "";
    // Decides whether Open is enabled. A run that retrieved nothing, or could not write its file,
    // leaves the button disabled.
    summary.flatFileWritten = outcome.retrieved > 0 && !outcome.outputWriteFailed;
    return summary;
}

void ShowRunSummary(const RunSummary& summary, FrontEnd& frontEnd) {
    // The callback holds summary and frontEnd by reference, so both must last until the dialog
    // ends, which the modal call ensures.
    platform::RunModalDialog(
        RunSummaryTemplate(), 0,
        [&](platform::Dialog& dialog, uint32_t message, uintptr_t wParam, intptr_t) -> intptr_t {
            if (message == platform::kInitDialogMessage) {
                dialog.setText(kHeading, summary.heading);
                dialog.setText(kCounts, summary.counts);
                dialog.setText(kReason, summary.reason);
                dialog.setText(kDestination, summary.destination);
                // Brings the end of a long path into view, where the file name is.
                dialog.moveCaretToEnd(kDestination);
                dialog.enable(kOpen, summary.flatFileWritten);
                dialog.enable(kShowLog, !summary.logFile.empty());
                dialog.focus(kClose);
                platform::CenterWindow(dialog);
            } else if (message == platform::kCommandMessage && wParam == kOpen) {
                // The name is appended directly, so ProgramDirectory must end in a slash. The
                // log's program below is given by bare name instead, without a directory.
                StartOrSay(frontEnd, dialog.handle(), ProgramDirectory() + "gtxview",
                           summary.destination);
            } else if (message == platform::kCommandMessage && wParam == kShowLog) {
                StartOrSay(frontEnd, dialog.handle(), "xdg-open", summary.logFile);
            } else if (message == platform::kCommandMessage && wParam == kClose) {
                dialog.end(kClose);
            }
            return 0;
        });
}

}  // namespace gtrx
