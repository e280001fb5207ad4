/*
 * Carries out one batch retrieval from checked settings to an exit status. PrepareBatchJob settles
 * the start URL, the destination name and the questions that need an answer before any network
 * use, changing the settings and options in place. RunBatchJob then binds and starts the network
 * library, runs the retrieval with a console front end, and prints the totals. The run's outcome
 * is copied out before the run is destroyed, and both the printed summary and the exit status are
 * derived from that copy.
 */
#include "cli/batch_job.h"

#include <sys/stat.h>

#include <memory>
#include <new>

#include "binding/trovel_binding.h"
#include "cli/batch_front_end.h"
#include "cli/interrupt.h"
#include "engine/retrieval_run.h"
#include "engine/robots.h"
#include "engine/run_messages.h"
#include "engine/start_url.h"
#include "engine/trovel_network.h"
#include "engine/url_resolution.h"
#include "output/flat_file_output.h"

namespace gtrx {
namespace {

void PrintMessage(Console& console, MessageIcon icon, int id, MessageArgs args = {}) {
    MessageBoxRequest box;
    box.icon = icon;
    box.text = FormatMessage(id, args, kBoxTextLimit);
    console.printLine(MessageBoxLine(box));
}

// Asks catalogue question id on the console, as a warning box would.
bool AskWarning(Console& console, int id, MessageArgs args = {}) {
    MessageBoxRequest box;
    box.caption = FormatMessage(IdWarningCaption, {}, kBoxTextLimit);
    box.icon = MessageIcon::Exclamation;
    box.buttons = MessageButtons::YesNo;
    box.text = FormatMessage(id, args, kBoxTextLimit);
    return console.askYesNo(MessageBoxLine(box));
}

// Validity is whatever ParseUrl accepts: the parsed entry is thrown away and its Error becomes
// false. Other exceptions pass through.
bool IsValidUrl(const std::string& text) {
    UrlEntry entry;
    try {
        ParseUrl(entry, 0, text);
    } catch (const Error&) {
        return false;
    }
    return true;
}

void PrintStatistics(Console& console, const RunOutcome& outcome, const std::string& destination) {
    console.printLine(FormatMessage(IdTotalRetrieved, {outcome.retrieved}, kRunMessageLimit));
    console.printLine(FormatMessage(IdTotalFailures, {outcome.failures}, kRunMessageLimit));
    // Failures are printed even when zero, but this line appears just when there is something to
    // report. The four update counts below depend on the run having been an update, not on their
    // values.
    if (outcome.notConverted > 0) {
        console.printLine(
            FormatMessage(IdTotalNotConverted, {outcome.notConverted}, kRunMessageLimit));
    }
    if (outcome.updated) {
        for (auto [id, count] : {std::pair{IdTotalNew, outcome.counts.newUrls},
                                 {IdTotalChanged, outcome.counts.changed},
                                 {IdTotalUnchanged, outcome.counts.unchanged},
                                 {IdTotalGone, outcome.counts.gone}}) {
            console.printLine(FormatMessage(id, {count}, kRunMessageLimit));
        }
    }
    console.printLine(
        FormatMessage(IdDestinationSize, {destination, outcome.destinationSize}, kRunMessageLimit));
}

// Names the option that raises the limit which stopped the run.
void PrintLimitHint(Console& console, const RunOutcome& outcome, const JobSettings& settings) {
    // One hint at most is printed, and the output size comes first if the list was full as well.
    if (outcome.stopReason == StopReason::OutputSizeReached) {
        console.printLine("The output reached --max-output-size " +
                          std::to_string(settings.max_output_size) +
                          " (KB); give a larger --max-output-size to gather the rest.");
    } else if (outcome.listFull) {
        console.printLine("The list reached --max-docs " + std::to_string(settings.max_docs) +
                          "; give a larger --max-docs to gather more.");
    }
}

// Runs the retrieval and returns how it ended; an error that ends it early
// is printed unless the run showed it already. Not through the run: its log
// may be what failed.
RunOutcome Retrieve(const JobSettings& settings, const BatchOptions& options,
                    BatchFrontEnd& frontEnd, RunNetwork& network, Console& console) {
    // Declared before the run, which is created with it, so that it is still there while the run
    // is destroyed.
    FlatFileOutput output;
    std::unique_ptr<RetrievalRun> run = CreateRun(frontEnd, network, output);
    frontEnd.setRun(run.get());
    try {
        // A run that fails to initialise is not started, but still goes through the cleanup below
        // and yields its outcome.
        if (InitRun(*run, settings).ok()) {
            StartRun(*run, options.projectFile, options.startUrl);
        }
    } catch (const Error& e) {
        // An error kind with an empty text prints nothing.
        if (std::string text = FormatErrorKind(e.kind(), e.name()); !text.empty()) {
            MessageBoxRequest box;
            box.text = text;
            console.printLine(MessageBoxLine(box));
        }
    } catch (const std::bad_alloc&) {
        PrintMessage(console, MessageIcon::Stop, IdOutOfMemory);
    }
    // The outcome is copied while the run exists, whether it ended normally or by one of the
    // errors caught above. The front end then lets go of the run before it is destroyed, so a late
    // library message cannot be logged through a dangling pointer.
    RunOutcome outcome = run->outcome;
    frontEnd.setRun(nullptr);
    DestroyRun(std::move(run));
    return outcome;
}

}  // namespace

// The order of the tests ranks the results. An output that could not be written outweighs a stop,
// and a cancelled run is incomplete even if it retrieved 10 documents without a failure. A run
// that retrieved 0 with 3 failures reports nothing converted rather than incomplete, because the
// zero test comes before the failure test.
int ExitStatus(const RunOutcome& outcome) {
    if (!outcome.finished) {
        return ExitNothingConverted;
    }
    if (outcome.outputWriteFailed) {
        return ExitOutputNotWritten;
    }
    if (outcome.stopReason == StopReason::Stopped) {
        return ExitStopped;
    }
    if (outcome.stopReason == StopReason::Cancelled) {
        return ExitIncomplete;
    }
    if (outcome.retrieved == 0) {
        return ExitNothingConverted;
    }
    if (outcome.failures > 0 || outcome.notConverted > 0 || outcome.notTried > 0) {
        return ExitIncomplete;
    }
    return ExitAllRetrieved;
}

// ExitAllRetrieved here means that the job may go ahead; other values are the status to exit with.
// Both settings and options may be changed on the way.
int PrepareBatchJob(JobSettings& settings, BatchOptions& options, Console& console) {
    // An empty start URL is not checked. One that does not parse is tried as a local file name,
    // and on success is replaced by its file URL, so the run sees a URL in both cases.
    if (!options.startUrl.empty() && !IsValidUrl(options.startUrl)) {
        std::string fileUrl = LocalFileUrl(options.startUrl);
        if (fileUrl.empty()) {
            PrintMessage(console, MessageIcon::Stop, IdInvalidUrl, {options.startUrl});
            return ExitUsage;
        }
        options.startUrl = fileUrl;
    }
    // This comes before the stat, so that the file looked for, and named in the question, is the
    // one with the extension.
    AddDefaultExtension(settings.destination);
    struct stat info;
    // A failing stat is taken to mean there is nothing to replace, and no question is asked.
    if (stat(settings.destination.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            PrintMessage(console, MessageIcon::Stop, IdIsDirectory, {settings.destination});
            return ExitUsage;
        }
        // An update or a resume is meant to replace it.
        if (options.attended && !settings.update && !settings.resume &&
            !AskWarning(console, IdConfirmReplace, {settings.destination})) {
            return ExitNothingConverted;
        }
    }
    // Yes raises the delay to the minimum; No keeps the lower value. An unattended job keeps it
    // too, without a warning.
    if (options.attended && settings.seconds < kMinSavedSeconds &&
        AskWarning(console, IdUnethicalSeconds)) {
        settings.seconds = kMinSavedSeconds;
    }
    return ExitAllRetrieved;
}

int RunBatchJob(const JobSettings& settings, const BatchOptions& options, Console& console) {
    TrovelBinding binding;
    // Without the library there is nothing to shut down, so this return skips ShutdownTrovel,
    // unlike those after StartupTrovel.
    if (binding.bind() != TrovelBinding::Result::kBound) {
        PrintMessage(console, MessageIcon::Stop, IdNetLibraryMissing);
        console.printLine("(" + binding.problem() + ")");
        return ExitNothingConverted;
    }
    const NetLibraryEntryPoints& library = binding.entryPoints();
    library.StartupTrovel();
    library.SetUserAgent(kAgentName);
    // An unreadable certificate file ends the job instead of letting it go on with other
    // certificates. An empty name leaves the library's own setting alone.
    if (!settings.ca_file.empty() && !library.SetCAFile(settings.ca_file.c_str())) {
        PrintMessage(console, MessageIcon::Stop, IdCaFileUnreadable, {settings.ca_file});
        library.ShutdownTrovel();
        return ExitNothingConverted;
    }

    BatchFrontEndSettings frontEndSettings;
    frontEndSettings.attended = options.attended;
    frontEndSettings.writeFailedProject = options.writeFailedProject;
    frontEndSettings.timeoutSeconds = options.timeoutSeconds;
    // The setting is in KB and is widened before multiplying: 5000000 KB is 5120000000 bytes,
    // which does not fit in 32 bits. Zero stays zero, which means no limit for a transfer.
    frontEndSettings.transferLimitBytes = uint64_t{settings.max_output_size} * 1024;
    // Declared outside the block because the exit status is worked out after the block has ended.
    RunOutcome outcome;
    {
        // The inner block makes the network and then the front end go, in reverse order of
        // declaration, before the library is shut down. The network is built on both, so it must
        // not outlast either.
        BatchFrontEnd frontEnd(console, frontEndSettings);
        TrovelNetwork network(library, frontEnd, std::chrono::seconds(options.timeoutSeconds));
        CatchInterrupts();
        outcome = Retrieve(settings, options, frontEnd, network, console);
        // The progress line is removed first so that the summary does not run into it.
        console.clearProgress();
        // A run that did not finish prints no totals; its exit status still tells the caller.
        if (outcome.finished) {
            PrintLimitHint(console, outcome, settings);
            PrintStatistics(console, outcome, settings.destination);
        }
    }
    library.ShutdownTrovel();
    return ExitStatus(outcome);
}

}  // namespace gtrx
