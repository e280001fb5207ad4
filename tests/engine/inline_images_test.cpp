#include "engine/inline_images.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/url_resolution.h"
#include "tests/engine/run_doubles.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

class InlineImageTest : public testing::Test {
  protected:
    InlineImageTest() {
        fixture.settings.logfile = dir.file("run.log");
        InitRun(*fixture.run, fixture.settings);
    }

    // The image that reference names in the document at base, copied to
    // localName unless it was before.
    bool retrieve(const std::string& reference, const std::string& base, std::string& localName,
                  bool& foundBefore) {
        UrlEntry image;
        ResolveUrl(image, 1, reference, base);
        return RetrieveInlineImage(*fixture.run, &foundBefore, localName, image);
    }

    test::TempDir dir;
    test::RunFixture fixture{test::TestSettings()};
};

TEST_F(InlineImageTest, FailedFetchIsLoggedAndLeavesNoCopy) {
    fixture.run->originHostOnly = 0;  // any host may serve images
    fixture.network.documents["http://h/i.gif"].fetched = false;
    std::string localName = dir.file("copy.gif");
    bool foundBefore = true;
    EXPECT_FALSE(retrieve("i.gif", "http://h/a.html", localName, foundBefore));
    EXPECT_FALSE(foundBefore);
    EXPECT_FALSE(std::filesystem::exists(localName));
    EXPECT_EQ(test::ReadFile(dir.file("run.log")),
              "Error:  Could not retrieve URL:  \"http://h/i.gif\"\r\n");
    EXPECT_EQ(fixture.run->inlineImageCount, 0u);
}

// The image of a local document is the user's own file: it is copied, never
// moved, and later references get the first copy.
TEST_F(InlineImageTest, LocalImageIsCopiedOnceAndTheUsersFileKept) {
    std::string own = dir.file("pictures/i.gif");
    std::filesystem::create_directory(dir.file("pictures"));
    test::WriteFile(own, "GIF89a");
    fixture.network.documents["file://localhost" + own].resultFile = own;
    std::string base = "file://localhost" + dir.file("pictures/a.html");

    std::string first = dir.file("copy1.gif");
    bool foundBefore = true;
    ASSERT_TRUE(retrieve("i.gif", base, first, foundBefore));
    EXPECT_FALSE(foundBefore);
    EXPECT_EQ(test::ReadFile(first), "GIF89a");
    EXPECT_EQ(test::ReadFile(own), "GIF89a");

    std::string second = dir.file("copy2.gif");
    ASSERT_TRUE(retrieve(own, base, second, foundBefore));
    EXPECT_TRUE(foundBefore);
    EXPECT_EQ(second, first);
    EXPECT_FALSE(std::filesystem::exists(dir.file("copy2.gif")));
    EXPECT_EQ(fixture.network.fetchedUrls().size(), 1u);
    EXPECT_EQ(fixture.run->inlineImageCount, 1u);
}

}  // namespace
}  // namespace gtrx
