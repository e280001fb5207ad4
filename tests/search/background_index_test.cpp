// The index built while its flat file is written, against the one built
// from the finished file.
#include "search/background_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "search/search_index.h"
#include "tests/support/result_value.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

const std::string kHeader = "<CM>\r\n** Definition File **\r\n</CM>\r\n<DI:\"default.def\">\r\n";

// A gathered document of some 4 KB; word is in its text only.
std::string Page(int id, const std::string& word) {
    std::string number = std::to_string(id);
    std::string page = "<RD><RD:Title><NT:1,1>http://h/" + number + ".html<CR>URL ID: " + number +
                       "#</NT><JD:\"" + number + "#\">Section " + number + "\r\n";
    page += "<RD><RD:\"Heading 1\">Part " + number + "\r\n<RD>";
    for (int i = 0; i < 80; ++i) {
        page += "text of the section number " + number + " ";
    }
    return page + word + "\r\n";
}

// Plays the part of the program that writes the flat file: the bytes go through fd_ to staged_,
// and written_ is the running total the index is told. A test then finishes the index under the
// name flat_.
class BackgroundIndexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_CACHE_HOME", dir_.file("cache").c_str(), 1);
        // The folder has to exist before TMPDIR names it; the tests later look in it for
        // leftovers.
        std::filesystem::create_directory(scratch_);
        setenv("TMPDIR", scratch_.c_str(), 1);
        // Open for reading too, since this descriptor is all a BackgroundIndex is given to get at
        // the bytes.
        fd_ = open(staged_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override {
        close(fd_);
        unsetenv("TMPDIR");
        unsetenv("XDG_CACHE_HOME");
    }

    // Writes a file of pages pages (over 1 MiB from 300 on), telling index
    // after each.
    void Write(BackgroundIndex& index, int pages) {
        Append(index, kHeader);
        for (int id = 1; id <= pages; ++id) {
            // The marker words stand in the first and last page only, so finding both shows that
            // the index covers the file from end to end.
            Append(index, Page(id, id == 1 ? "firstword" : id == pages ? "lastword" : ""));
        }
    }
    void Append(BackgroundIndex& index, const std::string& bytes) {
        ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        written_ += bytes.size();
        // Told only once the bytes are in the file, and as a total, not an increment: the 56 bytes
        // of kHeader give 56, the next call 56 plus the length of page 1.
        index.written(written_);
    }

    // Must stay ahead of the paths below, which are made from it in order of declaration.
    test::TempDir dir_;
    std::string scratch_ = dir_.file("tmp");
    std::string staged_ = dir_.file("staged");
    std::string flat_ = dir_.file("site.vff");
    int fd_ = -1;
    uint64_t written_ = 0;
};

TEST_F(BackgroundIndexTest, IsTheIndexOfTheFinishedFile) {
    std::string error;
    {
        BackgroundIndex index(fd_);
        Write(index, 700);
        // The descriptor stays on the same file through the rename, so finish() meets under flat_
        // the very file that was indexed.
        ASSERT_EQ(rename(staged_.c_str(), flat_.c_str()), 0);
        ASSERT_EQ(test::ValueOr(index.finish(flat_), error), flat_ + ".index") << error;
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch_));
    // Read before Refresh, which gives the same path and would leave nothing to compare with.
    std::string built = test::ReadFile(flat_ + ".index");
    EXPECT_EQ(test::ValueOr(SearchIndex::Refresh(flat_), error), flat_ + ".index") << error;
    // A plain comparison, as EXPECT_EQ would print both binary files on a mismatch.
    EXPECT_TRUE(test::ReadFile(flat_ + ".index") == built) << "differs from a build afterwards";

    // Starts as true, so that the check below passes only if Open sets it to false.
    bool rebuilt = true;
    std::unique_ptr<SearchIndex> opened = test::ValueOr(SearchIndex::Open(flat_, &rebuilt), error);
    ASSERT_TRUE(opened) << error;
    EXPECT_FALSE(rebuilt);
    EXPECT_EQ(opened->pageCount(), 700u);
    for (const char* word : {"firstword", "lastword"}) {
        EXPECT_EQ(opened->search(ParseSearchQuery(word), 10, nullptr).size(), 1u) << word;
    }
}

TEST_F(BackgroundIndexTest, AnIndexNotFinishedLeavesNothing) {
    {
        // Goes out of scope without finish(), so the destructor alone has to clear up.
        BackgroundIndex index(fd_);
        Write(index, 400);
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch_));
    EXPECT_FALSE(std::filesystem::exists(staged_ + ".index"));
}

// Another file has taken the name by the end: its own index is made.
TEST_F(BackgroundIndexTest, IndexesTheFileThatStandsAtTheNameInTheEnd) {
    BackgroundIndex index(fd_);
    Write(index, 300);
    // staged_ is never renamed here, so flat_ is a different file from the one behind fd_. The
    // index must then hold its 1 page, not the 300 written.
    test::WriteFile(flat_, kHeader + Page(1, "otherword"));
    std::string error;
    ASSERT_EQ(test::ValueOr(index.finish(flat_), error), flat_ + ".index") << error;
    std::unique_ptr<SearchIndex> opened = test::ValueOr(SearchIndex::Open(flat_), error);
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(opened->pageCount(), 1u);
    EXPECT_EQ(opened->search(ParseSearchQuery("otherword"), 10, nullptr).size(), 1u);
}

}  // namespace
}  // namespace gtrx
