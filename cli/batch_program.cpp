/*
 * Turns the command line into one batch run and its exit status. Stored settings are loaded first,
 * the command line changes a copy of them, and help, version and usage errors return before a
 * Console exists. PrepareBatchJob must agree before RunBatchJob starts.
 */
#include "cli/batch_program.h"

#include <unistd.h>

#include <cstdio>

#include "cli/batch_job.h"
#include "cli/console.h"
#include "cli/options.h"
#include "engine/job_settings.h"
#include "platform/settings_store.h"

namespace gtrx {

int RunBatchProgram(int argc, const char* const* argv) {
    JobSettings stored;
    platform::SettingsStore store;
    LoadJobSettings(stored, store);

    // The options are applied to a copy, so UsageText(stored) can show the stored settings
    // whatever else the command line holds.
    JobSettings settings = stored;
    BatchOptions options;
    CommandLine commandLine = ParseCommandLine(argc, argv, settings, options);
    switch (commandLine.action) {
        case CommandLineAction::Help:
            std::fputs(UsageText(stored).c_str(), stdout);
            return ExitAllRetrieved;
        case CommandLineAction::Version:
            std::printf("gtrx32 %s\n", GTRX_VERSION);
            return ExitAllRetrieved;
        case CommandLineAction::UsageError:
            std::fprintf(stderr, "gtrx32: %s\n%s\nTry 'gtrx32 --help' for more information.\n",
                         commandLine.error.c_str(), UsageSynopsis().c_str());
            return ExitUsage;
        case CommandLineAction::Run:
            break;
    }
    Console console(stderr, stdin, isatty(STDERR_FILENO) == 1);
    if (int status = PrepareBatchJob(settings, options, console); status != ExitAllRetrieved) {
        return status;
    }
    return RunBatchJob(settings, options, console);
}

}  // namespace gtrx
