// gtrx32: with arguments, one retrieval run without windows.
#include <unistd.h>

#include <cstdio>

#include "cli/batch_job.h"
#include "cli/console.h"
#include "cli/options.h"
#include "engine/job_settings.h"
#include "platform/settings_store.h"

int main(int argc, char** argv) {
    gtrx::JobSettings stored;
    platform::SettingsStore store;
    gtrx::LoadJobSettings(stored, store);

    // Options are parsed into this copy, so stored keeps the saved values. With "--depth 3 --help"
    // the help therefore still shows the stored depth as the default, not 3.
    gtrx::JobSettings settings = stored;
    gtrx::BatchOptions options;
    gtrx::CommandLine commandLine = gtrx::ParseCommandLine(argc, argv, settings, options);
    switch (commandLine.action) {
        case gtrx::CommandLineAction::Help:
            std::fputs(gtrx::UsageText(stored).c_str(), stdout);
            return gtrx::ExitAllRetrieved;
        case gtrx::CommandLineAction::Version:
            std::printf("gtrx32 %s\n", GTRX_VERSION);
            return gtrx::ExitAllRetrieved;
        case gtrx::CommandLineAction::UsageError:
            // Requested help and version texts go to standard output, but this goes to standard
            // error, so redirected output stays free of error text.
            std::fprintf(stderr, "gtrx32: %s\n%s\nTry 'gtrx32 --help' for more information.\n",
                         commandLine.error.c_str(), gtrx::UsageSynopsis().c_str());
            return gtrx::ExitUsage;
        case gtrx::CommandLineAction::Run:
            break;
    }
    gtrx::Console console(stderr, stdin, isatty(STDERR_FILENO) == 1);
    // A status other than ExitAllRetrieved ends the program here and becomes its exit status; the
    // run itself starts only after a successful preparation.
    if (int status = gtrx::PrepareBatchJob(settings, options, console);
        status != gtrx::ExitAllRetrieved) {
        return status;
    }
    return gtrx::RunBatchJob(settings, options, console);
}
