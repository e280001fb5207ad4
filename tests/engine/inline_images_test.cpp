#include "engine/inline_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "engine/url_resolution.h"
#include "tests/engine/run_doubles.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

// Places an image by copying it to path, as the output does beside the flat
// file.
std::optional<CopiedFile> CopyTo(const std::string& source, const std::string& path) {
    File copy;
    copy.open(path, File::Mode::CreateExclusive);
    Result<uint64_t> bytes = CopyFileBytes(source, copy);
    if (!bytes.ok()) {
        return std::nullopt;
    }
    copy.close();
    return CopiedFile{path, bytes.value()};
}

// Test settings with a log at path.
JobSettings LoggingTo(const std::string& path) {
    JobSettings settings = test::TestSettings();
    settings.logfile = path;
    return settings;
}

class InlineImageTest : public testing::Test {
  protected:
    InlineImageTest() {
        fixture.settings.logfile = dir.file("run.log");
        EXPECT_TRUE(InitRun(*fixture.run, fixture.settings).ok());
    }

    // The image that reference names in the document at base; a new copy
    // goes to copyPath, none when it is empty.
    std::optional<CopiedFile> retrieve(const std::string& reference, const std::string& base,
                                       const std::string& copyPath) {
        UrlEntry image;
        ResolveUrl(image, 1, reference, base);
        return RetrieveInlineImage(*fixture.run, image,
                                   [&](const std::string& source) -> std::optional<CopiedFile> {
                                       ++placements;
                                       if (copyPath.empty()) {
                                           return std::nullopt;
                                       }
                                       return CopyTo(source, copyPath);
                                   });
    }

    // The run's log, the lines it holds written first.
    std::string log() {
        fixture.run->log.flush();
        return test::ReadFile(dir.file("run.log"));
    }

    int placements = 0;

    // Declared before fixture and so destroyed after it: the directory outlives the run whose log
    // lies in it.
    test::TempDir dir;
    test::RunFixture fixture{test::TestSettings()};
};

TEST_F(InlineImageTest, FailedFetchIsLoggedAndLeavesNoCopy) {
    fixture.run->originHostOnly = 0;  // any host may serve images
    fixture.network.documents["http://h/i.gif"].fetched = false;
    std::string copy = dir.file("copy.gif");
    EXPECT_EQ(retrieve("i.gif", "http://h/a.html", copy), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(placements, 0);
    EXPECT_EQ(log(), "Error:  Could not retrieve URL:  \"http://h/i.gif\"\r\n");
    EXPECT_EQ(fixture.run->inlineImageCount, 0u);
}

// An image that cannot be placed beside the flat file (no file for it) is
// not kept: the network library's file goes, and a later reference tries
// again.
TEST_F(InlineImageTest, ImageThatCannotBePlacedIsNotKept) {
    fixture.run->originHostOnly = 0;
    std::string fetched = dir.file("trb-fetched");
    test::WriteFile(fetched, "GIF89a");
    fixture.network.documents["http://h/i.gif"].resultFile = fetched;
    EXPECT_EQ(retrieve("i.gif", "http://h/a.html", ""), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(fetched));
    test::WriteFile(fetched, "GIF89a");
    std::optional<CopiedFile> copy = retrieve("i.gif", "http://h/a.html", dir.file("copy.gif"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->bytes, 6u);
    EXPECT_EQ(fixture.network.fetchedUrls().size(), 2u);
    EXPECT_EQ(log(), "");
}

// The image of a local document is the user's own file: it is copied, never
// moved, and later references get the first copy.
TEST_F(InlineImageTest, LocalImageIsCopiedOnceAndTheUsersFileKept) {
    std::string own = dir.file("pictures/i.gif");
    std::filesystem::create_directory(dir.file("pictures"));
    test::WriteFile(own, "GIF89a");
    fixture.network.documents["file://localhost" + own].resultFile = own;
    std::string base = "file://localhost" + dir.file("pictures/a.html");

    std::optional<CopiedFile> first = retrieve("i.gif", base, dir.file("copy1.gif"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path, dir.file("copy1.gif"));
    EXPECT_EQ(first->bytes, 6u);
    EXPECT_EQ(test::ReadFile(first->path), "GIF89a");
    EXPECT_EQ(test::ReadFile(own), "GIF89a");

    std::optional<CopiedFile> second = retrieve(own, base, dir.file("copy2.gif"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->path, first->path);
    EXPECT_EQ(second->bytes, 0u);  // counted once
    EXPECT_FALSE(std::filesystem::exists(dir.file("copy2.gif")));
    EXPECT_EQ(placements, 1);
    EXPECT_EQ(fixture.network.fetchedUrls().size(), 1u);
    EXPECT_EQ(fixture.run->inlineImageCount, 1u);
}

// An image obeys its host's robots file (fetched first when not known yet)
// and is not fetched from a host the user gave up on.
TEST_F(InlineImageTest, ImagesTheRunMayNotFetchAreRefusedAndLogged) {
    struct Case {
        const char* name;
        RobotsState robots;
        bool robotsAnswer;
        bool givenUp;
        std::string logged;  // before the image's URL
        bool fetched;
    };
    const Case cases[] = {
        {"allowed", RobotsNone, true, false, "", true},
        {"path disallowed", RobotsRules, true, false,
         "Warning:  Varox Gatherix has been denied access to URL ", false},
        {"host disallowed", RobotsDenyAll, true, false,
         "Warning:  Varox Gatherix has been denied all access to site where ", false},
        {"robots host silent", RobotsNone, false, false,
         "Warning:  The robots file \"http://k/robots.txt\" could not be read.  Its server is not "
         "visited in this run.\r\nError:  Could not retrieve URL:  ",
         false},
        {"host given up", RobotsNone, true, true, "No longer trying to connect to host in URL ",
         false},
    };
    for (const Case& c : cases) {
        test::TempDir out;
        test::RunFixture run(LoggingTo(out.file("run.log")));
        EXPECT_TRUE(InitRun(*run.run, run.settings).ok());
        run.run->originHostOnly = 0;  // any host may serve images
        run.network.robots["k"] = c.robots;
        run.network.robotsAnswers["k"] = c.robotsAnswer;
        run.network.verdicts["http://k/i.gif"] = RobotsRules;
        run.network.documents["http://k/i.gif"].resultFile = out.file("fetched");
        test::WriteFile(out.file("fetched"), "GIF89a");
        if (c.givenUp) {
            FindOrInsertHost(run.run->slots[SchemeHttp], "k", SchemeHttp).failState = HostSkipped;
        }
        UrlEntry image;
        ResolveUrl(image, 1, "http://k/i.gif", "http://h/a.html");
        std::string copy = out.file("copy.gif");
        EXPECT_EQ(
            RetrieveInlineImage(*run.run, image,
                                [&copy](const std::string& source) { return CopyTo(source, copy); })
                .has_value(),
            c.fetched)
            << c.name;
        std::vector<std::string> expected;
        if (!c.givenUp) {
            expected.push_back("robots http://k/robots.txt");
        }
        if (c.fetched) {
            expected.push_back("fetch http://k/i.gif");
        }
        EXPECT_EQ(run.network.events, expected) << c.name;
        run.run->log.close();
        std::string log = test::ReadFile(out.file("run.log"));
        EXPECT_EQ(log, c.logged.empty()
                           ? ""
                           : c.logged + "\"http://k/i.gif\"" +
                                 (c.robots == RobotsDenyAll ? " is located." : "") + "\r\n")
            << c.name;
    }
}

// A page of broken images: a host whose images fail one after the other is
// asked for no more of them, a success in between starts the count again;
// past the document's limit the failures are summed up, not logged, and the
// network library's words about those fetches muted.
TEST_F(InlineImageTest, BrokenImagesCostAFewRequestsAndLogLines) {
    struct Case {
        const char* name;
        int images;
        std::function<std::string(int)> url;  // of the n-th image
        std::function<bool(int)> broken;
        size_t fetches;
        size_t failuresLogged;
        size_t givenUpLogged;
        std::string summary;  // the count in the summary line; none when empty
        size_t mutedFetches;
    };
    const Case cases[] = {
        {"one host, all broken", 1000, [](int n) { return "http://k/" + std::to_string(n); },
         [](int) { return true; }, 10, 10, 100, "890", 0},
        {"one host, every tenth fine", 30, [](int n) { return "http://k/" + std::to_string(n); },
         [](int n) { return n % 10 != 9; }, 30, 27, 0, "", 0},
        {"a host per image", 150, [](int n) { return "http://k" + std::to_string(n) + "/i.gif"; },
         [](int) { return true; }, 150, 100, 0, "50", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir out;
        test::RunFixture run(LoggingTo(out.file("run.log")));
        EXPECT_TRUE(InitRun(*run.run, run.settings).ok());
        run.run->originHostOnly = 0;
        std::vector<bool> muted;
        run.network.onFetch = [&](const UrlEntry&) {
            muted.push_back(run.run->fetchProblemsMuted);
        };
        run.run->refusals.beginDocument("http://h/a.html");
        for (int n = 0; n < c.images; ++n) {
            std::string fetched = out.file("fetched" + std::to_string(n));
            test::WriteFile(fetched, "GIF89a");
            test::FakeNetwork::Document& document = run.network.documents[c.url(n)];
            document.fetched = !c.broken(n);
            document.resultFile = fetched;
            UrlEntry image;
            ResolveUrl(image, 1, c.url(n), "http://h/a.html");
            std::string copy = out.file("copy" + std::to_string(n));
            EXPECT_EQ(RetrieveInlineImage(
                          *run.run, image,
                          [&copy](const std::string& source) { return CopyTo(source, copy); })
                          .has_value(),
                      !c.broken(n));
        }
        run.run->refusals.endDocument(*run.run);
        EXPECT_FALSE(run.run->fetchProblemsMuted);
        EXPECT_EQ(run.network.fetchedUrls().size(), c.fetches);
        run.run->log.close();
        std::string log = test::ReadFile(out.file("run.log"));
        EXPECT_EQ(test::CountOccurrences(log, "Error:  Could not retrieve URL:  "),
                  c.failuresLogged);
        EXPECT_EQ(test::CountOccurrences(log, "Warning:  Too many images of this host failed."),
                  c.givenUpLogged);
        EXPECT_EQ(test::CountOccurrences(log, " more URLs found in "), c.summary.empty() ? 0u : 1u);
        EXPECT_EQ(test::CountOccurrences(
                      log, "Warning:  " + c.summary + " more URLs found in \"http://h/a.html\""),
                  c.summary.empty() ? 0u : 1u);
        EXPECT_EQ(static_cast<size_t>(std::count(muted.begin(), muted.end(), true)),
                  c.mutedFetches);
    }
}

}  // namespace
}  // namespace gtrx
