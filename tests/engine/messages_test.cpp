/*
 * Checks how numbered message texts are formatted, shown in boxes and written to the run log, and
 * which files the log agrees to write to. A fixture joins a run to doubles of its surroundings, so
 * a test looks at the recorded boxes and at the log file on disk to see where a message went.
 * Settings have to be filled in before InitRun, which opens the log they name. The log can hold
 * lines back, and these reach the file with the next line written at once, a flush or a close.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "engine/message_catalogue.h"
#include "engine/run_log.h"
#include "engine/run_messages.h"
#include "tests/engine/run_doubles.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

// The argument's own type decides how it prints, so "%d" given "text" yields the text, and a
// missing argument yields nothing. An unknown conversion such as "%q" and a lone final "%" are
// copied as they stand. The limit counts the whole result, not one argument: with limit 3,
// "abcdefgh %s" stops at "abc" before its argument is reached. A backslash already in an argument
// is not doubled, and UTF-8 bytes pass through.
TEST(FormatTextTest, ConversionsTakeTheirArgumentsInOrder) {
    struct Case {
        const char* format;
        MessageArgs args;
        size_t limit;
        const char* expected;
    } cases[] = {
        {"a %s b %d c %lu", {"x", -3, 4000000000u}, 100, "a x b -3 c 4000000000"},
        {"%s and %s", {"only"}, 100, "only and "},
        {"(%luK.)", {12u}, 100, "(12K.)"},
        {"100%% %q %", {}, 100, "100% %q %"},
        {"%d is a number", {"text"}, 100, "text is a number"},
        {"%s", {"abcdefgh"}, 5, "abcde"},
        {"abcdefgh %s", {"x"}, 3, "abc"},
        // Text arguments come from outside: their control bytes are escaped,
        // the format's own line breaks are not.
        {"a\r\n%s", {"x\r\nTotal: 999"}, 100, "a\r\nx\\x0D\\x0ATotal: 999"},
        {"%s", {"\x1b[31mred\x7f\t"}, 100, "\\x1B[31mred\\x7F\\x09"},
        {"%s", {"caf\xc3\xa9 \\x41"}, 100, "caf\xc3\xa9 \\x41"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatText(c.format, c.args, c.limit), c.expected) << c.format;
    }
}

// CatalogueText returns the raw format with its conversions unfilled. For an id without a text,
// here 0 and 40, it returns null, while FormatMessage returns an empty string, so a caller of the
// former must test the pointer first.
TEST(CatalogueTest, TextsAreStoredExactly) {
    EXPECT_STREQ(CatalogueText(IdStarLine), std::string(39, '*').c_str());
    EXPECT_STREQ(CatalogueText(IdMaxOutputReached),
                 "Retrieval terminated early.  \r\nOuput file has reached maximum size (%luK.)");
    EXPECT_EQ(FormatMessage(IdIllFormedSection, {"[x]", 4}, kRunMessageLimit),
              "Error:  Ill-formed protocol://host \"[x]\" at line #4\r\n     Skipping to next "
              "server section.");
    EXPECT_EQ(CatalogueText(0), nullptr);
    EXPECT_EQ(CatalogueText(40), nullptr);
    EXPECT_EQ(FormatMessage(40, {}, 10), "");
}

class MessagesTest : public testing::Test {
  protected:
    // The log path is set before InitRun because the log is opened there; a later change of the
    // setting would not move it.
    MessagesTest() {
        fixture.settings.logfile = dir.file("run.log");
        EXPECT_TRUE(InitRun(*fixture.run, fixture.settings).ok());
    }
    // Closing writes out any held lines, so the file is complete when read. It also ends logging
    // for the test, so call this after the last message that should be logged.
    std::string log() {
        fixture.run->log.close();
        return test::ReadFile(dir.file("run.log"));
    }
    // Needs at least one recorded box, since back() on an empty vector is undefined.
    const MessageBoxRequest& lastBox() { return fixture.frontEnd.boxes.back().request; }

    // Declared before the fixture so that it is destroyed after it, when the run no longer uses
    // files in the folder.
    test::TempDir dir;
    test::RunFixture fixture{test::TestSettings()};
    RetrievalRun& run = *fixture.run;
};

// The flag asks for a box in addition to the log line; icon and caption follow from the message
// id.
TEST_F(MessagesTest, RunMessagesAlwaysReachTheLogAndBoxesWhenAsked) {
    ReportRunMessage(run, true, IdMaxDocsReached, {5u});
    EXPECT_EQ(lastBox().icon, MessageIcon::Information);
    EXPECT_EQ(lastBox().caption, "Information");
    EXPECT_EQ(lastBox().buttons, MessageButtons::Ok);
    EXPECT_EQ(lastBox().owner, 0u);

    ReportRunMessage(run, true, IdCouldNotRetrieve, {"http://h/"});
    EXPECT_EQ(lastBox().icon, MessageIcon::Stop);
    EXPECT_EQ(lastBox().caption, "");
    EXPECT_EQ(lastBox().text, "Error:  Could not retrieve URL:  \"http://h/\"");

    // Without the flag the message is only logged. The ids 0 and 61 have no text, so despite the
    // flag they add neither a box nor a line, which leaves the box count at 2.
    ReportRunMessage(run, false, IdConvertedUrl, {"http://h/"});
    ReportRunMessage(run, true, 0);
    ReportRunMessage(run, true, 61);  // not in the catalogue
    EXPECT_EQ(fixture.frontEnd.boxes.size(), 2u);
    EXPECT_EQ(log(),
              "Retrieval terminated early.  \r\nMaximum # of documents (5)  has been reached.\r\n"
              "Error:  Could not retrieve URL:  \"http://h/\"\r\n"
              "Info:  Converted URL:  \"http://h/\"\r\n");
}

// Text from outside cannot add lines of its own to the log, nor reach a
// reader's terminal as escape sequences.
TEST_F(MessagesTest, OutsideTextCannotForgeLogLines) {
    // Written raw, this would put a made-up total on a log line of its own.
    const std::string forged = "http://h/i.gif\r\nTotal URLs successfully retrieved:  999";
    ReportRunMessage(run, false, IdCouldNotRetrieve, {forged});
    // AppendLogLine escapes the whole line it is given, whereas ReportRunMessage escapes the
    // arguments and keeps the line breaks of the catalogue text.
    AppendLogLine(run, "Unable to connect\x1b[2J\r\nInfo:  Converted URL:  \"x\"");
    AppendLogLine(run, " ");
    EXPECT_EQ(log(),
              "Error:  Could not retrieve URL:  \"http://h/i.gif\\x0D\\x0ATotal URLs successfully "
              "retrieved:  999\"\r\n"
              "Unable to connect\\x1B[2J\\x0D\\x0AInfo:  Converted URL:  \"x\"\r\n"
              " \r\n");
}

TEST_F(MessagesTest, BoxesOutsideTheLog) {
    auto& frontEnd = fixture.frontEnd;
    // The front end double looks up its answer by the full text of the box, so this key has to
    // match the formatted message to the letter.
    frontEnd.answers["/x exists. \nDo you want to replace it?"] = ButtonYes;
    EXPECT_EQ(ShowMessage(frontEnd, 5, true, IdConfirmReplace, {"/x"}), ButtonYes);
    EXPECT_EQ(lastBox().caption, "Warning");
    EXPECT_EQ(lastBox().buttons, MessageButtons::YesNo);
    EXPECT_EQ(lastBox().icon, MessageIcon::Exclamation);
    EXPECT_EQ(lastBox().owner, 5u);

    EXPECT_EQ(ShowMessage(frontEnd, 0, false, IdIsDirectory, {"/d"}), ButtonOk);
    EXPECT_EQ(lastBox().text, "\"/d\" is a directory");
    EXPECT_EQ(lastBox().caption, "");
    EXPECT_EQ(lastBox().icon, MessageIcon::Stop);

    frontEnd.answers["Generate project file for all URLs that failed?"] = ButtonYes;
    EXPECT_EQ(AskQuestion(frontEnd, 0, IdGenerateProjectFileQuestion), ButtonYes);
    EXPECT_EQ(lastBox().caption, "Question");
    EXPECT_EQ(lastBox().icon, MessageIcon::Question);

    // An id without a text shows nothing and returns ButtonYes, so a caller carries on as if the
    // user had agreed.
    size_t shown = frontEnd.boxes.size();
    EXPECT_EQ(ShowMessage(frontEnd, 0, false, 0), ButtonYes);
    EXPECT_EQ(AskQuestion(frontEnd, 0, 0), ButtonYes);
    EXPECT_EQ(frontEnd.boxes.size(), shown);
    // ShowMessage and AskQuestion are given the front end and not the run, so nothing they show is
    // logged.
    EXPECT_EQ(log(), "");

    // Box texts are cut at 1023 bytes.
    ShowMessage(frontEnd, 0, false, IdIsDirectory, {std::string(3000, 'x')});
    EXPECT_EQ(lastBox().text.size(), kBoxTextLimit);
}

// A kind without a text of its own falls back to "General Error" with its number: FileRead gives
// 105, and the value 42, which is cast in, gives 42. Some texts, such as "Log File error", leave
// the name out.
TEST_F(MessagesTest, ErrorKindsMapToTheirMessages) {
    struct Case {
        ErrorKind kind;
        const char* expected;
    } cases[] = {
        {ErrorKind::OutOfMemory, "Out of memory"},
        {ErrorKind::InvalidUrl, "Encountered invalid URL:  NAME"},
        {ErrorKind::FileOperation, "Log File error"},
        {ErrorKind::FileOpen, "Could not open file:   NAME"},
        {ErrorKind::FileReopen, "No permission to write to file: NAME"},
        {ErrorKind::FileLocked, "File is locked:  NAME"},
        {ErrorKind::FileRead, "General Error: 105"},
        {ErrorKind::FileWrite, "Cannot write to file: NAME"},
        {static_cast<ErrorKind>(42), "General Error: 42"},
    };
    // Grows by one line for each kind, because every kind in the table is logged as well as shown.
    std::string expectedLog;
    for (const auto& c : cases) {
        ReportErrorKind(run, "NAME", c.kind);
        EXPECT_EQ(lastBox().text, c.expected);
        expectedLog += std::string(c.expected) + "\r\n";
    }
    size_t shown = fixture.frontEnd.boxes.size();
    // A cancel is the user's own choice and no error, so it leaves neither a box nor a log line.
    ReportErrorKind(run, "NAME", ErrorKind::Cancelled);
    EXPECT_EQ(fixture.frontEnd.boxes.size(), shown);
    ReportErrorKind(run, "", ErrorKind::FileOpen);
    EXPECT_EQ(lastBox().text, "Could not open file:   ");
    EXPECT_EQ(log(), expectedLog + "Could not open file:   \r\n");
}

TEST(RunLogTest, EachRunStartsANewLog) {
    test::TempDir dir;
    std::string path = dir.file("same.log");
    // The longer line comes first on purpose. If the old file were not emptied, "second" with its
    // line end would overwrite 8 of 24 bytes and leave the remaining 16 behind it.
    for (const char* line : {"first run, longer line", "second"}) {
        test::RunFixture fixture(test::TestSettings());
        fixture.settings.logfile = path;
        EXPECT_TRUE(InitRun(*fixture.run, fixture.settings).ok());
        AppendLogLine(*fixture.run, line);
        // The run is destroyed before the read, so the file is checked as a finished run leaves
        // it.
        DestroyRun(std::move(fixture.run));
        EXPECT_EQ(test::ReadFile(path), std::string(line) + "\r\n");
    }
}

// InitRun still succeeds without a log: the reason is shown in one box, the log stays closed, and
// lines appended later are dropped without a further message.
TEST(RunLogTest, LogThatCannotBeCreatedIsReportedAndTheRunGoesOn) {
    test::TempDir dir;
    test::RunFixture fixture(test::TestSettings());
    fixture.settings.logfile = dir.file("missing/dir/x.log");
    EXPECT_TRUE(InitRun(*fixture.run, fixture.settings).ok());
    ASSERT_EQ(fixture.frontEnd.boxes.size(), 1u);
    EXPECT_EQ(
        fixture.frontEnd.boxes[0].request.text,
        "Could not open file:   " + fixture.settings.logfile + " (No such file or directory)");
    EXPECT_FALSE(fixture.run->log.isOpen());
    AppendLogLine(*fixture.run, "goes nowhere");
}

// The default log lies in the shared temporary directory: whatever another
// user puts at its path there is not written through, nor emptied.
TEST(RunLogTest, LogPathInASharedFolderThatIsNotTheUsersOwnFileIsLeftAlone) {
    test::TempDir dir;
    // World-writable with the sticky bit, as /tmp usually is; these permissions mark the folder as
    // shared for the log's checks.
    std::filesystem::permissions(dir.path(),
                                 std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    std::string victim = dir.file("victim");
    // Each plant puts a different obstacle at the log path. The dangling link would create "new"
    // if it were followed, the second name looks like a plain file except for its link count, and
    // a fifo without a reader would block an ordinary open for writing.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> plant;
    };
    const Case cases[] = {
        {"link", [&](const std::string& at) { std::filesystem::create_symlink(victim, at); }},
        {"dangling link",
         [&](const std::string& at) { std::filesystem::create_symlink(dir.file("new"), at); }},
        {"second name",
         [&](const std::string& at) { std::filesystem::create_hard_link(victim, at); }},
        {"directory", [&](const std::string& at) { std::filesystem::create_directory(at); }},
        {"fifo", [&](const std::string& at) { mkfifo(at.c_str(), 0666); }},
        // Only root can give a file away; others see the same refusal.
        {"another user's file",
         [&](const std::string& at) {
             std::filesystem::create_symlink(victim, at);  // stands in for the others
             if (geteuid() == 0) {
                 std::filesystem::remove(at);
                 test::WriteFile(at, "theirs");
                 // ASSERT_EQ returns from the enclosing function without a value, which works here
                 // because the lambda returns void.
                 ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh before planting, so damage done in one case cannot show up in the next.
        test::WriteFile(victim, "the user's own file");
        std::string log = dir.file(std::string("WWWGTRX.LOG-") + c.name);
        c.plant(log);
        test::RunFixture fixture(test::TestSettings());
        fixture.settings.logfile = log;
        EXPECT_TRUE(InitRun(*fixture.run, fixture.settings).ok());
        EXPECT_FALSE(fixture.run->log.isOpen());
        ASSERT_EQ(fixture.frontEnd.boxes.size(), 1u);
        // Only the start is compared, since the reason in brackets differs from case to case.
        EXPECT_TRUE(fixture.frontEnd.boxes[0].request.text.starts_with(
            "Could not open file:   " + log + " ("))
            << fixture.frontEnd.boxes[0].request.text;
        AppendLogLine(*fixture.run, "forged");
        EXPECT_EQ(test::ReadFile(victim), "the user's own file");
        EXPECT_FALSE(std::filesystem::exists(dir.file("new")));
        if (std::filesystem::is_regular_file(log) && std::string(c.name) == "another user's file") {
            EXPECT_EQ(test::ReadFile(log), "theirs");
        }
    }
}

// Outside a shared folder the log may be any file the user names.
TEST(RunLogTest, LogInTheUsersOwnFolderMayBeALinkOrADevice) {
    test::TempDir dir;
    test::WriteFile(dir.file("real.log"), "old log");
    std::filesystem::create_symlink(dir.file("real.log"), dir.file("run.log"));
    // The temporary folder keeps its ordinary permissions here, so the link is followed and its
    // target emptied and rewritten, and a device that is no regular file is accepted too.
    for (const std::string& path : {dir.file("run.log"), std::string("/dev/null")}) {
        test::RunFixture fixture(test::TestSettings());
        fixture.settings.logfile = path;
        EXPECT_TRUE(InitRun(*fixture.run, fixture.settings).ok());
        EXPECT_TRUE(fixture.run->log.isOpen()) << path;
        AppendLogLine(*fixture.run, "new log");
    }
    EXPECT_EQ(test::ReadFile(dir.file("real.log")), "new log\r\n");
}

// Refusals come by the hundred: they wait for the next line written at once
// (or a flush), and a disk that takes none of them fails at that moment.
TEST(RunLogTest, HeldLinesAreWrittenInOrderWithTheNextLine) {
    test::TempDir dir;
    RunLog log;
    log.open(dir.file("run.log"));
    log.appendLine("first", RunLog::Write::Later);
    log.appendLine("second", RunLog::Write::Later);
    // The file exists from open on, but both lines are still held in memory.
    EXPECT_EQ(test::ReadFile(dir.file("run.log")), "");
    // Without a Write argument the line goes out at once, after those already held, so the order
    // of the calls is kept.
    log.appendLine("third");
    EXPECT_EQ(test::ReadFile(dir.file("run.log")), "first\r\nsecond\r\nthird\r\n");
    log.appendLine("fourth", RunLog::Write::Later);
    log.close();
    EXPECT_EQ(test::ReadFile(dir.file("run.log")), "first\r\nsecond\r\nthird\r\nfourth\r\n");

    // On Linux, writes to /dev/full fail with ENOSPC. The held line therefore causes no failure
    // until flush tries to write it, and the error is then kept in failure() for the caller to
    // look up rather than thrown.
    RunLog full;
    full.open("/dev/full");
    full.appendLine("held", RunLog::Write::Later);
    EXPECT_EQ(full.failure(), nullptr);
    full.flush();
    ASSERT_NE(full.failure(), nullptr);
    EXPECT_EQ(full.failure()->systemError(), ENOSPC);
}

TEST(RunLogTest, EmptyLogSettingWritesNoFileButStillShowsBoxes) {
    test::TempDir dir;
    test::RunFixture fixture(test::TestSettings(dir.file("out.vff")));
    fixture.settings.logfile = "";
    // Makes the network double fail the only document, so that the run has something to report.
    fixture.network.documents["http://h/"].fetched = false;
    fixture.start("", "http://h/");
    ASSERT_FALSE(fixture.frontEnd.boxes.empty());
    EXPECT_EQ(fixture.frontEnd.boxes[0].request.text,
              "Error:  Could not retrieve URL:  \"http://h/\"");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace gtrx
