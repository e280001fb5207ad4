// One retrieval run from the command line, start to end.
#pragma once

#include "cli/console.h"
#include "cli/options.h"
#include "engine/job_settings.h"

namespace gtrx {

// Exit statuses of the batch front-end.
enum BatchExitStatus : int {
    ExitAllRetrieved = 0,
    ExitNothingConverted = 1,  // also: the run could not start
    ExitUsage = 2,
    ExitSomeFailed = 4,  // also: the run was cancelled
};

// Completes the destination as the main window does (".vff" for a name
// without extension) and checks it: a directory is a usage error; an existing
// file is replaced, after asking in an attended run. Also checks the start
// URL. Returns ExitAllRetrieved when the run may start, else the exit status,
// the problem printed.
int PrepareBatchJob(JobSettings& settings, const BatchOptions& options, Console& console);

// Binds and starts the network library, runs the retrieval with a batch
// front-end, prints the statistics and shuts the library down. Returns the
// exit status.
int RunBatchJob(const JobSettings& settings, const BatchOptions& options, Console& console);

}  // namespace gtrx
