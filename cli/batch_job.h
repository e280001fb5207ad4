// One retrieval run from the command line, start to end.
#pragma once

#include "cli/console.h"
#include "cli/options.h"
#include "engine/job_settings.h"
#include "engine/retrieval_run.h"

namespace gtrx {

// Exit statuses of the batch front-end.
enum BatchExitStatus : int {
    ExitAllRetrieved = 0,      // every listed URL was retrieved and written
    ExitNothingConverted = 1,  // also: the run could not start, or an error ended it early
    ExitUsage = 2,
    ExitOutputNotWritten = 3,  // a write of the output failed (say, a full disk)
    ExitIncomplete = 4,        // some listed URLs failed or were left by the output-size
                               // limit, or the run was cancelled
    ExitStopped = 5,           // SIGTERM or SIGHUP stopped the run; the previous output is kept
};

// Completes the destination as the main window does (".vff" for a name
// without extension) and checks it: a directory is a usage error; an existing
// file is replaced, after asking in an attended run. Also checks the start
// URL; one that is no URL but names an existing file becomes that file's
// URL. Returns ExitAllRetrieved when the run may start, else the exit status,
// the problem printed.
int PrepareBatchJob(JobSettings& settings, BatchOptions& options, Console& console);

// The exit status of a run that ended so.
int ExitStatus(const RunOutcome& outcome);

// Binds and starts the network library, runs the retrieval with a batch
// front-end, prints the statistics and shuts the library down. Returns the
// exit status.
int RunBatchJob(const JobSettings& settings, const BatchOptions& options, Console& console);

}  // namespace gtrx
