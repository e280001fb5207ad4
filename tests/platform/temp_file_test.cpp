/*
 * Checks the names OpenNewTempFile gives and which files RemoveTempFilesOfDeadProcesses takes
 * away. The two meet in the name: it holds the creator's process id, from which the clean-up can
 * tell whether that process still runs. The fixture points TMPDIR at a folder of its own, so both
 * work there.
 */
#include "platform/temp_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using gtrx::test::ReadFile;
using gtrx::test::TempDir;
using gtrx::test::WriteFile;

// The id of a process that has ended.
pid_t DeadProcess() {
    pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    // Until it is waited for, an ended child remains a zombie and its id still counts as in use.
    waitpid(child, nullptr, 0);
    return child;
}

class TempFileTest : public testing::Test {
  protected:
    TempFileTest() : oldTmpdir_(getenv("TMPDIR") ? getenv("TMPDIR") : "") {
        setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    ~TempFileTest() override {
        // A TMPDIR that was unset and one that was empty are both saved as "", so both end up
        // unset.
        if (oldTmpdir_.empty()) {
            unsetenv("TMPDIR");
        } else {
            setenv("TMPDIR", oldTmpdir_.c_str(), 1);
        }
    }

    // Declared first and so built first: the constructor's body needs its path.
    TempDir dir_;
    std::string oldTmpdir_;
};

TEST_F(TempFileTest, NameCarriesTheCreatorsProcessId) {
    std::string path;
    int fd = OpenNewTempFile("trb", &path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string expected = "trb" + std::to_string(getpid()) + "-[A-Za-z0-9]{6}";
    EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(), std::regex(expected))) << path;
    EXPECT_EQ(fs::path(path).parent_path(), dir_.path());
}

// Only what a process that died left is removed: files of running
// processes, names of another form and links stay, and a link's target is
// never touched.
TEST_F(TempFileTest, FilesOfDeadProcessesAreRemovedAtStartUp) {
    std::string dead = std::to_string(DeadProcess());
    // The parent is a running process other than the test itself, so the clean-up can't pass by
    // sparing its own files alone.
    std::string running = std::to_string(getppid());
    TempDir elsewhere;
    std::string victim = elsewhere.file("victim");
    WriteFile(victim, "keep me");
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {"trb" + dead + "-a1B2c3", true},
        {"trb" + running + "-a1B2c3", false},
        {"trb" + std::to_string(getpid()) + "-a1B2c3", false},
        {"trb" + dead + "-a1B2c", false},  // not the library's form
        {"trb" + dead + "_a1B2c3", false},
        {"trbx" + dead + "-a1B2c3", false},
        {"xyz" + dead + "-a1B2c3", false},
        {"trb-a1B2c3", false},
    };
    for (const Case& c : cases) {
        WriteFile(dir_.file(c.name), "part of a download");
    }
    // The name ends in six letters and digits as the removable ones do, so only being a link keeps
    // it.
    std::string link = dir_.file("trb" + dead + "-link00");
    fs::create_symlink(victim, link);
    std::string others = dir_.file("trb" + dead + "-other0");
    WriteFile(others, "another user's");
    bool canChown = chown(others.c_str(), 65534, 65534) == 0;  // as root only

    RemoveTempFilesOfDeadProcesses("trb");

    for (const Case& c : cases) {
        EXPECT_EQ(!fs::exists(dir_.file(c.name)), c.removed) << c.name;
    }
    EXPECT_TRUE(fs::is_symlink(link));
    // With the owner changed, canChown is true and the file must still exist; without, it is one
    // more leftover of this user and must be gone.
    EXPECT_NE(fs::exists(others), !canChown);
    EXPECT_EQ(ReadFile(victim), "keep me");
}

}  // namespace
}  // namespace platform
