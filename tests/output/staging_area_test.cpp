#include "output/staging_area.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

// An output as the previous run left it: a flat file, definitions that name
// one image of its own, and what else lies in the directory.
void WriteOldOutput(const test::TempDir& dir) {
    test::WriteFile(dir.file("site.vff"), "old flat file");
    test::WriteFile(dir.file("site.DEF"),
                    "<OD:\"00001#a.gif\",Bitmap,\"/elsewhere/_P111111.IMG\",CP>\r\n"
                    "<OD:\"00002#b.gif\",Bitmap,\"" +
                        dir.file("logo.gif") + "\",CP>\r\n");
    test::WriteFile(dir.file("_P111111.IMG"), "old image");
    test::WriteFile(dir.file("_P222222.IMG"), "another flat file's image");
    test::WriteFile(dir.file("logo.gif"), "not an image name of ours");
}

Names Entries(const test::TempDir& dir) {
    Names names;
    for (const auto& item : fs::directory_iterator(dir.path())) {
        names.insert(item.path().filename());
    }
    return names;
}

// Stages a new output with one image (its name returned) and an image given
// up half way.
std::string StageNewOutput(StagingArea& staging) {
    File flat = staging.createFlatFile();
    File definitions = staging.createObjectDefinitionFile();
    std::unique_ptr<NewImageFile> image = staging.createImage();
    std::unique_ptr<NewImageFile> dropped = staging.createImage();
    image->file().write("new image");
    dropped->file().write("half");
    std::string name = fs::path(image->path()).filename();
    flat.write("new flat file");
    definitions.write("<OD:\"00001#c.gif\",Bitmap,\"" + image->path() + "\",CP>\r\n");
    flat.sync();
    definitions.sync();
    image->keep();
    return name;
}

TEST(StagingAreaTest, CommitReplacesTheOldOutputAndItsImages) {
    test::TempDir dir;
    WriteOldOutput(dir);
    std::string image;
    {
        StagingArea staging(dir.file("site.vff"), dir.file("site.DEF"));
        image = StageNewOutput(staging);
        // Until the commit the old output is whole; the new image's name is
        // taken by an empty file.
        EXPECT_EQ(test::ReadFile(dir.file("site.vff")), "old flat file");
        EXPECT_EQ(test::ReadFile(dir.file(image)), "");
        staging.commit();
    }
    EXPECT_EQ(test::ReadFile(dir.file("site.vff")), "new flat file");
    EXPECT_NE(test::ReadFile(dir.file("site.DEF")).find(image), std::string::npos);
    EXPECT_EQ(test::ReadFile(dir.file(image)), "new image");
    // The old output's image goes (found by name, as the viewer finds it);
    // what it did not name, or not by an image's name, stays.
    EXPECT_EQ(Entries(dir), (Names{"site.vff", "site.DEF", image, "_P222222.IMG", "logo.gif"}));
}

TEST(StagingAreaTest, OutputNotCommittedLeavesNothing) {
    test::TempDir dir;
    WriteOldOutput(dir);
    Names before = Entries(dir);
    {
        StagingArea staging(dir.file("site.vff"), dir.file("site.DEF"));
        StageNewOutput(staging);
    }
    EXPECT_EQ(Entries(dir), before);
    EXPECT_EQ(test::ReadFile(dir.file("site.vff")), "old flat file");
    EXPECT_EQ(test::ReadFile(dir.file("_P111111.IMG")), "old image");
}

// What a run is doing when it is killed.
enum class KilledWhile { Staging, Committing };

// Stages a new output and commits it in a child process, killed at the
// stop-th system call stop (each call stops on its way in and out) of what
// it is doing; false when that was over before that stop.
bool KilledAt(const test::TempDir& dir, KilledWhile doing, int stop) {
    pid_t child = fork();
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        if (doing == KilledWhile::Staging) {
            raise(SIGSTOP);
        }
        StagingArea staging(dir.file("site.vff"), dir.file("site.DEF"));
        StageNewOutput(staging);
        if (doing == KilledWhile::Staging) {
            _exit(0);
        }
        raise(SIGSTOP);
        staging.commit();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    for (int stops = 0;;) {
        ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
        waitpid(child, &status, 0);
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            return false;
        }
        if (WIFSTOPPED(status) && WSTOPSIG(status) == (SIGTRAP | 0x80) && ++stops == stop) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return true;
        }
    }
}

// Killed at any point of a commit, the run leaves the old output or the
// new one, images and all, once the next run of the destination has
// looked (it completes a commit that got past its note); a flat file and
// definitions of two outputs are never left without that note.
TEST(StagingAreaTest, KillAtAnyPointOfTheCommitLeavesTheOldOutputOrTheNew) {
    int kills = 0;
    for (int stop = 1;; ++stop) {
        SCOPED_TRACE("killed at stop " + std::to_string(stop));
        test::TempDir dir;
        WriteOldOutput(dir);
        if (!KilledAt(dir, KilledWhile::Committing, stop)) {
            break;
        }
        ++kills;
        bool newFlat = test::ReadFile(dir.file("site.vff")) == "new flat file";
        bool newDefinitions =
            test::ReadFile(dir.file("site.DEF")).find("00001#c.gif") != std::string::npos;
        if (newFlat != newDefinitions) {
            bool noted = false;
            for (const std::string& name : Entries(dir)) {
                noted = noted || fs::exists(dir.file(name + "/commit"));
            }
            EXPECT_TRUE(noted);
        }

        StagingArea::RecoverStale(dir.file("site.vff"), dir.file("site.DEF"));
        std::string flat = test::ReadFile(dir.file("site.vff"));
        std::string definitions = test::ReadFile(dir.file("site.DEF"));
        Names entries = Entries(dir);
        if (flat == "old flat file") {
            EXPECT_EQ(definitions.find("00001#c.gif"), std::string::npos);
            EXPECT_EQ(entries,
                      (Names{"site.vff", "site.DEF", "_P111111.IMG", "_P222222.IMG", "logo.gif"}));
        } else {
            EXPECT_EQ(flat, "new flat file");
            size_t at = definitions.find("/_P");
            ASSERT_NE(at, std::string::npos) << definitions;
            std::string image = definitions.substr(at + 1, 12);
            EXPECT_EQ(test::ReadFile(dir.file(image)), "new image");
            EXPECT_EQ(entries, (Names{"site.vff", "site.DEF", image, "_P222222.IMG", "logo.gif"}));
        }
    }
    EXPECT_GT(kills, 10);
}

// Killed at any point while it stages its output, the run leaves the old
// output and nothing of its own once the next run of the destination has
// looked: no image's name is taken without its staged file.
TEST(StagingAreaTest, KillWhileStagingLeavesNothingOfTheRun) {
    int kills = 0;
    for (int stop = 1;; ++stop) {
        SCOPED_TRACE("killed at stop " + std::to_string(stop));
        test::TempDir dir;
        WriteOldOutput(dir);
        Names before = Entries(dir);
        if (!KilledAt(dir, KilledWhile::Staging, stop)) {
            break;
        }
        ++kills;
        StagingArea::RecoverStale(dir.file("site.vff"), dir.file("site.DEF"));
        EXPECT_EQ(Entries(dir), before);
    }
    EXPECT_GT(kills, 10);
}

}  // namespace
}  // namespace gtrx
