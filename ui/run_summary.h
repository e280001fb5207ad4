// The window that ends a run of the windowed program: what was retrieved and
// what failed, why the run stopped (with the Setup field that raises the
// limit that stopped it, and by how much), where the flat file is, and
// buttons to open it in gtxview, to show the log, and to close.
#pragma once

#include <string>

#include "engine/front_end.h"
#include "engine/job_settings.h"
#include "engine/retrieval_run.h"

namespace gtrx {

// What the window says of one run.
struct RunSummary {
    std::string heading;      // "Retrieval Completed!", or how it stopped
    std::string counts;       // retrieved, failed, not gathered
    std::string reason;       // why it stopped, and what to change; may be empty
    std::string destination;  // the flat file's full path
    std::string logFile;      // the log's full path; empty when the run wrote none
    bool flatFileWritten = false;
};

// The summary of a run that ended with outcome, run with settings; logWritten
// tells whether it had a log.
RunSummary SummarizeRun(const RunOutcome& outcome, const JobSettings& settings, bool logWritten);

// Shows the summary as a modal dialog until Close (or Esc). Open starts
// gtxview (beside the program) on the flat file, Show Log the desktop's
// program for the log (xdg-open); a program that cannot be started is said
// so in a box.
void ShowRunSummary(const RunSummary& summary, FrontEnd& frontEnd);

}  // namespace gtrx
