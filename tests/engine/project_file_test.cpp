/*
 * Checks how a project file is split into lines and turned into a retrieval list, and how the URLs
 * that failed in a run are written to a new project file. The tests work at three levels: the line
 * reader alone, ReadProjectFile on a prepared run, and whole runs started through the fixture. The
 * two directions meet in a round trip, where the file written after failures is fed to a second
 * run and must list the same URLs. Reading needs an initialised run with its input file open, and
 * writing needs failures recorded on the hosts.
 */
#include "engine/project_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "engine/retrieval_run.h"
#include "foundation/error.h"
#include "tests/engine/run_doubles.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

using namespace std::string_literals;
using Strings = std::vector<std::string>;

// "number:text", with "TOO LONG " before the text of a rejected line.
Strings ReadLines(const std::string& contents) {
    test::TempDir dir;
    test::WriteFile(dir.file("p"), contents);
    File file;
    file.open(dir.file("p"), File::Mode::Read);
    ProjectLineReader reader(file);
    Strings lines;
    // EndOfFile is the only kind that stops the loop; a line that is too long is returned like any
    // other and reading goes on behind it.
    for (ProjectLine line = reader.ReadProjectLine(); line.kind != ProjectLine::EndOfFile;
         line = reader.ReadProjectLine()) {
        // Shortens long texts to 20 characters and "...", which keeps the expected values and
        // failure output readable.
        std::string text = line.text.size() > 20 ? line.text.substr(0, 20) + "..." : line.text;
        lines.push_back(std::to_string(line.lineNumber) + ":" +
                        (line.kind == ProjectLine::TooLong ? "TOO LONG " : "") + text);
    }
    return lines;
}

// CR LF, LF and a lone CR each end a line, and skipped lines still count: in "one\rtwo\r\rthree"
// the empty third line makes "three" number 4. A semicolon starts a comment only in the first
// column, so "  ;not a comment" is returned as text. A zero byte ends the whole file, not just its
// line, so "more" is never seen.
TEST(ProjectLineReaderTest, LinesWithTheirTrueNumbers) {
    // Far above the limit of 2047 characters. As a comment such a line is skipped without
    // complaint, but as an entry it is returned as too long; either way it counts as one line.
    const std::string longLine(3000, 'x');
    struct Case {
        // A string rather than a char pointer, because one case contains a zero byte that would
        // otherwise cut it short.
        std::string contents;
        Strings lines;
    } cases[] = {
        {"[http://h]\r\n\r\n; comment\r\n  a.html  \r\n\t\r\nb.html\r\n",
         {"1:[http://h]", "4:a.html", "6:b.html"}},
        {"[http://h]\n\n; comment\na.html\n", {"1:[http://h]", "4:a.html"}},
        {"one\rtwo\r\rthree", {"1:one", "2:two", "4:three"}},
        {"  ;not a comment\n;comment\n", {"1:;not a comment"}},
        {"no final line end", {"1:no final line end"}},
        {"before\nzero\0after\nmore"s, {"1:before", "2:zero"}},
        {"\xff\x01\x7f bytes\n", {"1:\xff\x01\x7f bytes"}},
        {"", {}},
        {"; only\r\n;comments\r\n", {}},
        {"; " + longLine + "\r\nafter a long comment\r\n", {"2:after a long comment"}},
        {"a\r\n" + longLine + "\r\nb", {"1:a", "2:TOO LONG xxxxxxxxxxxxxxxxxxxx...", "3:b"}},
        {std::string(2047, 'y') + "\n" + std::string(2048, 'z') + "\n",
         {"1:yyyyyyyyyyyyyyyyyyyy...", "2:TOO LONG zzzzzzzzzzzzzzzzzzzz..."}},
        // Only the trimmed line must fit.
        {"abc" + std::string(2100, ' ') + "\n\t\t" + std::string(2047, 'y') + " \t \nnext",
         {"1:abc", "2:yyyyyyyyyyyyyyyyyyyy...", "3:next"}},
        {"a" + std::string(2100, ' ') + "b\n", {"1:TOO LONG a"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadLines(c.contents), c.lines) << c.contents.substr(0, 40);
    }
}

// The URLs on the run's retrieval list, in order.
Strings ListedUrls(const RetrievalRun& run) {
    Strings urls;
    for (uint32_t i = 0; i < run.urlCount; ++i) {
        urls.push_back(run.retrievalList[i]->urlText);
    }
    return urls;
}

class ProjectFileTest : public testing::Test {
  protected:
    // The sections below list several hosts although origin_host_only is set, so URLs from a
    // project file are not held to one host.
    ProjectFileTest() {
        fixture.settings.logfile = dir.file("run.log");
        fixture.settings.origin_host_only = 1;
        EXPECT_TRUE(InitRun(*fixture.run, fixture.settings).ok());
    }

    // Reads contents as the run's project file and returns the URLs listed.
    Strings read(const std::string& contents) {
        RetrievalRun& run = *fixture.run;
        test::WriteFile(dir.file("project.txt"), contents);
        // Set by hand because ReadProjectFile is called directly here, without the start of a run
        // that would otherwise lead up to it.
        run.buildingList = 1;
        run.inputFile.open(dir.file("project.txt"), File::Mode::Read);
        // Throws when the user cancels, in which case no list is returned and the caller looks at
        // the run itself.
        ReadProjectFile(run);
        return ListedUrls(run);
    }
    std::string log() {
        fixture.run->log.flush();  // lines held by the log are written when read
        return test::ReadFile(dir.file("run.log"));
    }

    test::TempDir dir;
    test::RunFixture fixture{test::TestSettings()};
};

// Entries work with or without a leading slash, and a slash after the host in the header is not
// doubled. For file sections the host "pc" becomes localhost and "D|" becomes "D:". The third http
// section repeats a.html as "/a.html", so seven entries give six URLs and a warning.
TEST_F(ProjectFileTest, SectionsListTheirUrls) {
    EXPECT_EQ(read("; my project\r\n"
                   "[http://h]\r\n"
                   "a.html\r\n"
                   "/b/c.html\r\n"
                   "[ftp://f:2121/]\r\n"
                   "pub/readme.txt\r\n"
                   "[file://pc]\r\n"
                   "D|/docs/a.htm\r\n"
                   "/D:/docs/b.htm\r\n"
                   "[http://h/]\r\n"
                   "/a.html\r\n"
                   "d.gif\r\n"),
              (Strings{"http://h/a.html", "http://h/b/c.html", "ftp://f:2121/pub/readme.txt",
                       "file://localhost/D:/docs/a.htm", "file://localhost/D:/docs/b.htm",
                       "http://h/d.gif"}));
    EXPECT_NE(log().find("Warning:  Duplicate URL \"http://h/a.html\" retrieved only once"),
              std::string::npos);
    // Both http sections share one host.
    EXPECT_EQ(fixture.run->slots[SchemeHttp].hosts.size(), 1u);
}

TEST_F(ProjectFileTest, BadSectionsAreReportedOnceAndSkipped) {
    EXPECT_EQ(read("outside.html\r\n"
                   "also outside\r\n"
                   "[HTTP://h]\r\n"
                   "x.html\r\n"
                   "[http:h]\r\n"
                   "[nocolon]\r\n"
                   "[news://n]\r\n"
                   "[http://h\r\n"
                   "[http://ok]\r\n"
                   "fine.html\r\n"
                   "[" +
                   std::string(2100, 'h') +
                   "]\r\n"
                   "lost.html\r\n"
                   "[http://ok]\r\n" +
                   std::string(2100, 'p') +
                   "\r\n"
                   "kept.html\r\n"),
              (Strings{"http://ok/fine.html", "http://ok/kept.html"}));
    std::string expected =
        "Error:  Ill-formed protocol://host \"outside.html\" at line #1\r\n     Skipping to "
        "next server section.\r\n"
        "Error:  Protocol \"HTTP\" at line #3 not supported.\r\n     Skipping to next server "
        "section.\r\n"
        "Error:  Ill-formed protocol://host \"[http:h]\" at line #5\r\n     Skipping to next "
        "server section.\r\n"
        "Error:  Ill-formed protocol://host \"[nocolon]\" at line #6\r\n     Skipping to next "
        "server section.\r\n"
        "Error:  Protocol \"news\" at line #7 not supported.\r\n     Skipping to next server "
        "section.\r\n"
        "Error:  Ill-formed protocol://host \"[http://h\" at line #8\r\n     Skipping to next "
        "server section.\r\n"
        "Error:  Line #11 is longer than 2047 characters.\r\n     Skipping to next server "
        "section.\r\n"
        "Error:  Line #14 is longer than 2047 characters.  Line skipped.\r\n";
    // The whole log is compared, so a second report for a section already being skipped would fail
    // the test.
    EXPECT_EQ(log(), expected);
}

// A control byte makes no URL; the lines around it are still read.
TEST_F(ProjectFileTest, LineThatMakesNoUrlIsReportedAndSkipped) {
    EXPECT_EQ(read("[http://h]\r\na.html\r\nbad\x1f.html\r\nb.html\r\n"),
              (Strings{"http://h/a.html", "http://h/b.html"}));
    // The message names the complete URL built from section and entry, with the control byte
    // escaped by the log's usual rule.
    EXPECT_EQ(log(), "Warning:  Encountered invalid URL:  \"http://h/bad\\x1F.html\"\r\n");
}

// A file without any section is no error. Both reads use the same run, so its list has to stay
// empty throughout.
TEST_F(ProjectFileTest, EmptyOrCommentOnlyFilesListNothing) {
    EXPECT_TRUE(read("").empty());
    EXPECT_TRUE(read("; nothing\r\n   \r\n").empty());
    EXPECT_EQ(log(), "");
}

TEST_F(ProjectFileTest, CancelWhileReadingRaisesCancelledAndClosesTheFile) {
    // The double cancels at the second pump, by which time one entry has been listed.
    fixture.frontEnd.cancelAtPump = 2;
    try {
        read("[http://h]\r\na\r\nb\r\nc\r\n");
        // Reached only if reading finished without throwing.
        ADD_FAILURE() << "no cancel";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Cancelled);
    }
    EXPECT_EQ(fixture.run->urlCount, 1u);
    // The file has to be closed on the way out of the exception too, not just at its normal end.
    EXPECT_FALSE(fixture.run->inputFile.isOpen());
}

// The output still gets its "end" after "begin", with no document between them, and a cancel shows
// no box.
TEST(ProjectRunTest, CancelledReadingGoesStraightToTheEndOfTheRun) {
    test::TempDir dir;
    test::WriteFile(dir.file("p.txt"), "[http://h]\r\na\r\nb\r\n");
    test::RunFixture fixture(test::TestSettings());
    fixture.frontEnd.cancelAtPump = 1;
    fixture.start(dir.file("p.txt"), "");
    EXPECT_TRUE(fixture.frontEnd.boxes.empty());
    EXPECT_EQ(fixture.output.events, (Strings{"begin", "end"}));
}

// The file is missing before any output begins, so there is not even a "begin" event.
TEST(ProjectRunTest, MissingProjectFileEndsTheRunWithItsName) {
    test::TempDir dir;
    test::RunFixture fixture(test::TestSettings());
    fixture.start(dir.file("missing.txt"), "");
    ASSERT_EQ(fixture.frontEnd.boxes.size(), 1u);
    EXPECT_EQ(fixture.frontEnd.boxes[0].request.text,
              "Could not open file:   " + dir.file("missing.txt") + " (No such file or directory)");
    EXPECT_TRUE(fixture.output.events.empty());
}

TEST(ProjectRunTest, TwoRunsBothCountLinesFromOne) {
    test::TempDir dir;
    test::WriteFile(dir.file("p.txt"), "\r\n\r\nbad\r\n");
    for (int runs = 0; runs < 2; ++runs) {
        test::RunFixture fixture(test::TestSettings());
        fixture.settings.logfile = dir.file("run.log");
        fixture.start(dir.file("p.txt"), "");
        // Each run empties the log when it opens it, so the second search cannot match text left
        // by the first run.
        EXPECT_NE(test::ReadFile(dir.file("run.log")).find("\"bad\" at line #3"),
                  std::string::npos);
    }
}

class FailedProjectFileTest : public testing::Test {
  protected:
    // Returns the path of the one generated file. The expression has to match the entire name, so
    // outputs such as "web.vff" are not taken for it. With no match the check fails and an empty
    // string is returned instead of reading names[0].
    std::string projectFiles() {
        Strings names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            std::string name = entry.path().filename();
            if (std::regex_match(name, std::regex("web\\.[0-9]{3}"))) {
                names.push_back(entry.path());
            }
        }
        EXPECT_EQ(names.size(), 1u);
        return names.empty() ? "" : names[0];
    }

    test::TempDir dir;
};

TEST_F(FailedProjectFileTest, WrittenAfterFailuresAndReadBackIntoTheSameUrls) {
    test::RunFixture fixture(test::TestSettings(dir.file("web.2.vff")));
    // Lets the run follow links to other hosts, which the sections for ftp and https depend on.
    fixture.settings.origin_host_only = 0;
    fixture.frontEnd.answers["Generate project file for all URLs that failed?"] = ButtonYes;
    // URLs are numbered as they are found: the start page is 1 and these links are 2 to 6 in
    // order. The numbers reappear in the generated file.
    fixture.output.links["http://h/a.html"] = {"b.html", "ftp://f:2121/pub/readme.txt",
                                               "docs/b.html", "http://deny/x", "https://h/s.html"};
    // A URL refused by robots rules is not a failure, so number 5 does not appear in the file.
    fixture.network.robots["deny"] = RobotsDenyAll;
    fixture.network.documents["http://h/a.html"].fetched = true;
    fixture.network.documents["http://h/b.html"].fetched = false;
    fixture.network.documents["ftp://f:2121/pub/readme.txt"].fetched = false;
    // This document fails in conversion, not in the network, and is listed as failed all the same.
    fixture.output.converts["http://h/docs/b.html"] = false;
    fixture.network.documents["https://h/s.html"].fetched = false;
    fixture.start("", "http://h/a.html");

    std::string written = projectFiles();
    ASSERT_FALSE(written.empty());
    // Each scheme and host gets its own section, with the newest failure first: number 4 comes
    // before 2. The lines with the numbers start with a semicolon, so the reader skips them as
    // comments.
    EXPECT_EQ(test::ReadFile(written),
              "\r\n[http://h]\r\n;00004#\r\n/docs/b.html\r\n;00002#\r\n/b.html\r\n"
              "\r\n[ftp://f:2121]\r\n;00003#\r\n/pub/readme.txt\r\n"
              "\r\n[https://h]\r\n;00006#\r\n/s.html\r\n");
    const auto& boxes = fixture.frontEnd.boxes;
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().request.text, "Generated project file is \"" + written + "\"");
    EXPECT_EQ(boxes.back().request.caption, "Information");

    // Feeds the generated file to a new run; the URLs must come back complete and in the order of
    // the file, not in that of their numbers.
    test::RunFixture again(test::TestSettings(dir.file("again.vff")));
    again.start(written, "");
    EXPECT_EQ(ListedUrls(*again.run), (Strings{"http://h/docs/b.html", "http://h/b.html",
                                               "ftp://f:2121/pub/readme.txt", "https://h/s.html"}));
}

// Such URLs no longer parse; this guards the file should one get through.
TEST_F(FailedProjectFileTest, UrlsThatWouldBreakTheirLineAreLeftOut) {
    test::RunFixture fixture(test::TestSettings(dir.file("web.vff")));
    EXPECT_TRUE(InitRun(*fixture.run, fixture.settings).ok());
    // Builds an entry directly, since parsing would reject most of these URLs.
    auto failed = [](UrlId number, std::string url) {
        UrlEntry entry;
        entry.number = number;
        entry.urlText = std::move(url);
        return entry;
    };
    // Each bad URL holds a byte the line reader acts on. Number 2 would read back as three lines,
    // the middle one a section header of its own, and the zero byte in number 4 would end the file
    // there.
    UrlEntry entries[] = {
        failed(1, "http://h/ok.html"), failed(2, "http://h/a\r[file://localhost]\r/etc/passwd"),
        failed(3, "http://h/a\nb"),    failed(4, "http://h/a\0b"s),
        failed(5, "http://k/\r\n"),
    };
    SchemeSlot& slot = fixture.run->slots[SchemeHttp];
    // The slot takes ownership of the host; the returned pointer is only borrowed.
    CHost* h = InsertHost(slot, std::make_unique<CHost>("h", SchemeHttp));
    CHost* k = InsertHost(slot, std::make_unique<CHost>("k", SchemeHttp));
    // The newest URL names the section unless it is left out.
    for (UrlEntry& entry : entries) {
        // Host k receives nothing but a bad URL, so it must not get a section header either.
        RecordFailure(entry.urlText.starts_with("http://h/") ? *h : *k, entry);
    }
    WriteFailedProjectFile(*fixture.run);
    EXPECT_EQ(test::ReadFile(projectFiles()), "\r\n[http://h]\r\n;00001#\r\n/ok.html\r\n");
}

// The name is cut at a dot in the last component only, so the dot in "a.b" stays, and a
// three-digit number is added. The question mark in a folder name is kept as well.
TEST_F(FailedProjectFileTest, NameComesFromTheDestinationsLastComponent) {
    struct Case {
        std::string destination;
        std::string pattern;
    } cases[] = {
        {dir.file("web.vff"), dir.file("web\\.[0-9]{3}")},
        {dir.file("web"), dir.file("web\\.[0-9]{3}")},
        {dir.file("a.b/web"), dir.file("a\\.b/web\\.[0-9]{3}")},
        {dir.file("what?/web.vff"), dir.file("what\\?/web\\.[0-9]{3}")},
    };
    // MakeProjectFileName creates the file at once but not its folder, so the folders have to
    // exist beforehand.
    std::filesystem::create_directory(dir.file("a.b"));
    std::filesystem::create_directory(dir.file("what?"));
    for (const auto& c : cases) {
        test::RunFixture fixture(test::TestSettings(c.destination));
        EXPECT_TRUE(InitRun(*fixture.run, fixture.settings).ok());
        ASSERT_TRUE(MakeProjectFileName(*fixture.run)) << c.destination;
        EXPECT_TRUE(std::regex_match(fixture.run->projectOutput.path(), std::regex(c.pattern)))
            << fixture.run->projectOutput.path();
    }
}

TEST_F(FailedProjectFileTest, ExistingNamesAreNeverReplaced) {
    for (int n = 0; n < 1000; ++n) {
        // Leaves 417 as the single free name of the thousand, so the search has to find it
        // wherever it starts.
        if (n != 417) {
            char name[16];
            std::snprintf(name, sizeof name, "web.%03d", n);
            test::WriteFile(dir.file(name), "keep");
        }
    }
    test::RunFixture fixture(test::TestSettings(dir.file("web.vff")));
    EXPECT_TRUE(InitRun(*fixture.run, fixture.settings).ok());
    ASSERT_TRUE(MakeProjectFileName(*fixture.run));
    EXPECT_EQ(fixture.run->projectOutput.path(), dir.file("web.417"));
    // Closing leaves web.417 on disk, which makes the last free name taken for the next call.
    fixture.run->projectOutput.close();
    // With every name taken, none is made and the reason is shown.
    ASSERT_FALSE(MakeProjectFileName(*fixture.run));
    EXPECT_EQ(test::ReadFile(dir.file("web.000")), "keep");
    EXPECT_TRUE(fixture.frontEnd.boxes.back().request.text.starts_with("Could not open file:"));
}

// Only a name already in use is worth another number. A missing folder would fail for all of them,
// so the search stops at the first such error and shows a single box.
TEST_F(FailedProjectFileTest, UnwritableDirectoryIsReportedNotRetriedForever) {
    test::RunFixture fixture(test::TestSettings(dir.file("no/such/web.vff")));
    EXPECT_TRUE(InitRun(*fixture.run, fixture.settings).ok());
    EXPECT_FALSE(MakeProjectFileName(*fixture.run));
    ASSERT_EQ(fixture.frontEnd.boxes.size(), 1u);
    // The number is matched by pattern because the test does not know which one was tried.
    EXPECT_TRUE(std::regex_match(
        fixture.frontEnd.boxes[0].request.text,
        std::regex(
            "Could not open file:   .*/no/such/web\\.[0-9]{3} \\(No such file or directory\\)")));
}

}  // namespace
}  // namespace gtrx
