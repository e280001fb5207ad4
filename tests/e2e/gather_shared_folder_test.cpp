// gtrx32 writing its output into a folder that other users may write to
// (a sticky /tmp subfolder, say), with one of them out to make it write
// through a name of their choosing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "tests/e2e/gtrx_process.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Users that root can run the gatherer and its adversary as.
constexpr uid_t kGathererUid = 65534;
constexpr uid_t kAdversaryUid = 65533;

// A process of another user (as root; else of this user) that watches dir
// and, whenever an image file's name is given up, puts a link to victim in
// its place: the attack on a name that is reserved first and written to
// later.
class Adversary {
  public:
    Adversary(const std::string& dir, const std::string& victim, bool otherUser) {
        pid_ = fork();
        if (pid_ == 0) {
            if (otherUser && (setgid(kAdversaryUid) != 0 || setuid(kAdversaryUid) != 0)) {
                _exit(2);
            }
            watch(dir, victim);
        }
    }
    ~Adversary() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

  private:
    [[noreturn]] static void watch(const std::string& dir, const std::string& victim) {
        int events = inotify_init1(IN_CLOEXEC);
        inotify_add_watch(events, dir.c_str(), IN_DELETE | IN_MOVED_FROM);
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            ssize_t got = read(events, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                std::string name = event->len ? event->name : "";
                if (name.starts_with("_P") && name.ends_with(".IMG")) {
                    symlink(victim.c_str(), (dir + "/" + name).c_str());
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    pid_t pid_ = -1;
};

TEST(SharedFolderTest, ImageFilesAreNeverWrittenThroughAnotherUsersLink) {
    TempDir serverDir;
    int port = FreeLoopbackPort();
    std::unique_ptr<ServerProcess> server = StartHttpScriptServer(port, serverDir.path());

    // As root the gatherer and the adversary are two other users; otherwise
    // both are this user, which shows the same gap.
    bool asRoot = geteuid() == 0;
    Strings asGatherer;
    if (asRoot) {
        asGatherer = {"--reuid=" + std::to_string(kGathererUid),
                      "--regid=" + std::to_string(kGathererUid), "--clear-groups", kGtrxProgram};
        if (RunGtrx(Strings(asGatherer.begin(), asGatherer.end()), "/usr/bin/setpriv").status !=
            2) {
            GTEST_SKIP() << "the build cannot be run as uid " << kGathererUid;
        }
    }
    TempDir shared;
    TempDir private_;
    TempDir site;
    TempDir config;
    for (const std::string* dir :
         {&shared.path(), &private_.path(), &site.path(), &config.path()}) {
        fs::permissions(
            *dir, dir == &shared.path() ? fs::perms::all | fs::perms::sticky_bit
                  : dir == &config.path()
                      ? fs::perms::all
                      : fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    std::string victim = private_.file("victim");
    WriteFile(victim, "the gathering user's own secret");
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
    std::string page = "<TITLE>Images</TITLE><P>Text.\n";
    for (int n = 0; n < 10; ++n) {
        page += "<IMG SRC=\"http://127.0.0.1:" + std::to_string(port) + "/bytes/20000?" +
                std::to_string(n) + "\">\n";
    }
    WriteFile(site.file("page.html"), page);
    fs::permissions(site.file("page.html"), fs::perms::owner_all | fs::perms::others_read);
    if (asRoot) {
        ASSERT_EQ(chown(victim.c_str(), kGathererUid, kGathererUid), 0);
    }

    Strings arguments = asGatherer;
    for (const std::string& argument :
         {std::string("--url"), "file://" + site.file("page.html"), std::string("--dest"),
          shared.file("site.vff"), std::string("--log"), shared.file("run.log"),
          std::string("--seconds"), std::string("0"), std::string("--any-host")}) {
        arguments.push_back(argument);
    }
    GtrxResult result;
    {
        Adversary adversary(shared.path(), victim, asRoot);
        result = RunGtrx(arguments, asRoot ? "/usr/bin/setpriv" : kGtrxProgram, config.path());
    }
    EXPECT_TRUE(ReadFile(victim) == "the gathering user's own secret")
        << "the victim was overwritten";
    EXPECT_EQ(result.status, 0) << result.output;
    std::string definitions = ReadFile(shared.file("site.DEF"));
    size_t images = 0;
    for (size_t at = definitions.find("/_P"); at != std::string::npos;
         at = definitions.find("/_P", at + 1), ++images) {
        std::string image = shared.file(definitions.substr(at + 1, 12));
        std::error_code error;
        EXPECT_FALSE(fs::is_symlink(image)) << image;
        EXPECT_EQ(fs::file_size(image, error), 20000u) << image;
    }
    EXPECT_EQ(images, 10u) << definitions;
}

}  // namespace
}  // namespace gtrx::test
