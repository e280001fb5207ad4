#include "ui/run_summary.h"

#include <gtest/gtest.h>

namespace gtrx {
namespace {

RunOutcome Outcome(StopReason stopReason, uint32_t retrieved, uint32_t failures,
                   uint32_t notTried) {
    RunOutcome outcome;
    outcome.finished = true;
    outcome.stopReason = stopReason;
    outcome.retrieved = retrieved;
    outcome.failures = failures;
    outcome.notTried = notTried;
    outcome.destinationSize = retrieved * 50 * 1024;  // 50 KB a document
    return outcome;
}

// The summary reads how the run ended from its outcome: a limit that stopped
// it is named as the Setup field that raises it.
TEST(RunSummaryTest, SaysWhyTheRunStoppedAndWhatToRaise) {
    RunOutcome listFull = Outcome(StopReason::None, 100, 0, 0);
    listFull.listFull = true;
    RunOutcome notWritten = Outcome(StopReason::OutputWriteFailed, 3, 1, 2);
    notWritten.outputWriteFailed = true;
    struct Case {
        RunOutcome outcome;
        bool log;
        const char* heading;
        const char* reason;
    } cases[] = {
        {Outcome(StopReason::None, 4, 0, 0), false, "Retrieval Completed!", ""},
        {Outcome(StopReason::None, 4, 2, 0), true, "Retrieval Completed!",
         "2 URLs could not be retrieved; the log names each one with the reason."},
        // 20 documents of 50 KB and 511 left: 531 of them need 26,550 KB.
        {Outcome(StopReason::OutputSizeReached, 20, 0, 511), false, "Retrieval Stopped at a Limit",
         "The flat file reached its largest size, 1024 KB, with 511 listed URLs not gathered. To "
         "gather them, raise \"Maximum Output File Size (in Kilobytes)\" in Setup to about 26550 "
         "KB or more."},
        {listFull, false, "Retrieval Stopped at a Limit",
         "The list reached its largest number of documents, 100, so links to further documents "
         "were left out. To gather them, raise \"Maximum # of Documents to Retrieve\" in Setup "
         "above 100 (at most 65535)."},
        {Outcome(StopReason::Cancelled, 2, 0, 7), false, "Retrieval Cancelled!",
         "The run was cancelled with 7 listed URLs not gathered."},
        {notWritten, false, "Retrieval Stopped!  The output could not be written.",
         "The flat file could not be written (see the message before this one); the previous "
         "flat file, if there was one, is kept."},
    };
    JobSettings settings = DefaultJobSettings();
    settings.destination = "/data/site.vff";
    settings.logfile = "/data/site.log";
    for (const Case& c : cases) {
        RunSummary summary = SummarizeRun(c.outcome, settings, c.log);
        EXPECT_EQ(summary.heading, c.heading) << c.reason;
        EXPECT_EQ(summary.reason, c.reason);
        EXPECT_EQ(summary.flatFileWritten, !c.outcome.outputWriteFailed) << c.reason;
        EXPECT_EQ(summary.logFile, c.log ? "/data/site.log" : "") << c.reason;
    }
    RunSummary stopped = SummarizeRun(cases[2].outcome, settings, false);
    EXPECT_EQ(stopped.counts, "Retrieved: 20    Failed: 0    Not gathered: 511");
    EXPECT_EQ(stopped.destination, "/data/site.vff");
}

}  // namespace
}  // namespace gtrx
