// The help link against the real viewer, gtxview, serving without windows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/help_conversation.h"
#include "platform/window.h"
#include "tests/support/temp_dir.h"
#include "ui/help_client.h"
#include "ui/help_link.h"

namespace gtrx {
namespace {

const std::string kViewer = std::string(GTRX_BIN_DIR) + "/gtxview";
const std::string kHelp = std::string(GTRX_BIN_DIR) + "/nfo/gtxhelp.nfo";
constexpr int kTimeoutMs = 5000;

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Waits until the file at path has at least count lines.
std::vector<std::string> LinesWithin(const std::string& path, size_t count) {
    for (int waited = 0; waited < kTimeoutMs; waited += 20) {
        if (Lines(path).size() >= count) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Lines(path);
}

int ReadPid(const std::string& path) {
    std::vector<std::string> lines = LinesWithin(path, 1);
    return lines.empty() ? -1 : std::stoi(lines.back());
}

// Whether pid runs (a zombie, which nobody may reap here, does not).
bool Running(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

void StopProcess(int pid, int signal) {
    kill(pid, signal);
    for (int waited = 0; waited < kTimeoutMs && Running(pid); waited += 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

class HelpLinkTest : public ::testing::Test {
  protected:
    HelpLinkTest() {
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        // Stands in for gtxview as the link starts it: notes its arguments
        // and pid, then serves without windows (no display here).
        std::ofstream script(viewer);
        script << "#!/bin/sh\n"
               << "echo \"$@\" >> " << dir.file("arguments") << "\n"
               << "echo $$ >> " << dir.file("pids") << "\n"
               << "exec " << kViewer << " --server-only >> " << log << " 2>&1\n";
        script.close();
        chmod(viewer.c_str(), 0755);
    }
    ~HelpLinkTest() override {
        for (const std::string& pid : Lines(dir.file("pids"))) {
            StopProcess(std::stoi(pid), SIGKILL);
        }
        unsetenv("XDG_RUNTIME_DIR");
    }

    // What the viewer showed, without its start line.
    std::vector<std::string> Shown(size_t count) {
        std::vector<std::string> lines = LinesWithin(log, count);
        std::erase(lines, "serving");
        return lines;
    }

    test::TempDir runtime;
    test::TempDir dir;
    std::string viewer = dir.file("viewer");
    std::string log = dir.file("viewer.log");
};

TEST_F(HelpLinkTest, StartsTheViewerOnceAndReusesItsConversations) {
    HelpClient link(viewer, kHelp, kTimeoutMs);
    EXPECT_TRUE(link.showTopic("[Level Sub-Heading 1/Setting up:]"));
    EXPECT_TRUE(link.showTopic("[Level Sub-Heading 2/WWW Browser]"));
    EXPECT_EQ(link.topics(), (std::vector<std::string>{kHelp, "System"}));
    EXPECT_FALSE(link.showTopic("[Level Sub-Heading 1/No such section]"));
    link.shutdown();
    EXPECT_EQ(link.topics(), std::vector<std::string>{});

    EXPECT_EQ(Lines(dir.file("arguments")),
              std::vector<std::string>{"-multiinstance -varoxhelp -Cvaroxhlp.ini"});
    std::vector<std::string> shown = Shown(9);
    ASSERT_EQ(shown.size(), 8u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown[0], "open " + kHelp);
    EXPECT_TRUE(shown[1].starts_with("show " + kHelp + " record ")) << shown[1];
    EXPECT_TRUE(shown[1].ends_with(" [Heading 2] Setting up:")) << shown[1];
    EXPECT_EQ(shown[2], "raise " + kHelp);
    EXPECT_EQ(shown[3], "raise ");
    EXPECT_TRUE(shown[4].ends_with(" [Heading 3] WWW Browser")) << shown[4];
    EXPECT_EQ(shown[5], "raise " + kHelp);
    EXPECT_EQ(shown[6], "raise ");
    EXPECT_EQ(shown[7], "close " + kHelp);  // [Close] before the disconnect
}

// A viewer that dies, or that ends and says so, is started anew by the next
// request.
TEST_F(HelpLinkTest, StartsAViewerAgainAfterTheLastOneWent) {
    HelpClient link(viewer, kHelp, kTimeoutMs);
    ASSERT_TRUE(link.showTopic("[Level Sub-Heading 1/Setting up:]"));
    StopProcess(ReadPid(dir.file("pids")), SIGKILL);
    EXPECT_TRUE(link.showTopic("[Level Sub-Heading 2/Optional Log File]"));
    EXPECT_EQ(Lines(dir.file("arguments")).size(), 2u);

    StopProcess(ReadPid(dir.file("pids")), SIGTERM);  // unregisters
    EXPECT_TRUE(link.showTopic("[Level Sub-Heading 2/Optional Log File]"));
    EXPECT_EQ(Lines(dir.file("arguments")).size(), 3u);
}

TEST_F(HelpLinkTest, FailsSilentlyWithoutAViewer) {
    HelpClient link(dir.file("no-such-viewer"), kHelp, kTimeoutMs);
    EXPECT_FALSE(link.showTopic("[Level Sub-Heading 1/Setting up:]"));
    HelpClient missingHelp(viewer, dir.file("missing.nfo"), kTimeoutMs);
    EXPECT_FALSE(missingHelp.showTopic("[Level Sub-Heading 1/Setting up:]"));
    EXPECT_EQ(missingHelp.topics(), std::vector<std::string>{"System"});
}

// A viewer that never comes up, or one that holds the service and never
// answers: the request fails, and while it waits the program's windows get
// their messages (a timer here), from which a second request is dropped
// rather than starting another viewer.
TEST_F(HelpLinkTest, KeepsTheWindowsLiveWhileAViewerDoesNotAnswer) {
    std::ofstream mute(viewer);
    mute << "#!/bin/sh\n"
         << "echo \"$@\" >> " << dir.file("arguments") << "\n"
         << "echo $$ >> " << dir.file("pids") << "\n"
         << "exec sleep 60\n";
    mute.close();
    for (bool serviceHeld : {false, true}) {
        SCOPED_TRACE(serviceHeld ? "the service is held" : "nothing serves");
        std::remove(dir.file("arguments").c_str());
        int held = -1;
        if (serviceHeld) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::string path = platform::HelpServiceSocketPath("Varox HELP");
            path.copy(address.sun_path, sizeof address.sun_path - 1);
            held = socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ASSERT_EQ(listen(held, 8), 0);
        }
        HelpClient link(viewer, kHelp, 1000);
        int ticks = 0;
        bool nestedShown = true;
        platform::WindowHandle window = platform::CreateWindowHandle(
            [&](platform::WindowHandle, uint32_t message, uintptr_t, intptr_t) -> intptr_t {
                if (message == platform::kTimerMessage && ++ticks == 1) {
                    nestedShown = link.showTopic("[Level Sub-Heading 2/WWW Browser]");
                }
                return 0;
            });
        platform::SetWindowTimer(window, 1, 20);
        EXPECT_FALSE(link.showTopic("[Level Sub-Heading 1/Setting up:]"));
        platform::DestroyWindowHandle(window);
        EXPECT_GT(ticks, 1);
        EXPECT_FALSE(nestedShown);
        EXPECT_EQ(Lines(dir.file("arguments")).size(), 1u);
        EXPECT_EQ(link.topics(), std::vector<std::string>{});
        if (held >= 0) {
            close(held);
            unlink(platform::HelpServiceSocketPath("Varox HELP").c_str());
        }
    }
}

// The program's entry points, with a viewer already serving: the topic's
// catalogue text reaches it, and nothing else is started.
TEST_F(HelpLinkTest, ShowsTheProgramsTopicsThroughARunningViewer) {
    pid_t server = fork();
    if (server == 0) {
        std::freopen(log.c_str(), "w", stdout);
        execl(kViewer.c_str(), kViewer.c_str(), "--server-only", nullptr);
        _exit(127);
    }
    ASSERT_EQ(LinesWithin(log, 1), std::vector<std::string>{"serving"});
    ASSERT_TRUE(InitHelpLink());
    EXPECT_TRUE(ShowHelpTopic(71));
    EXPECT_FALSE(ShowHelpTopic(5000));  // no such catalogue text
    ShutdownHelpLink();
    EXPECT_FALSE(ShowHelpTopic(71));  // the link is gone
    std::vector<std::string> shown = Shown(6);
    ASSERT_EQ(shown.size(), 5u) << ::testing::PrintToString(shown);
    EXPECT_TRUE(shown[1].ends_with(" [Heading 3] E-MAIL Address:")) << shown[1];
    EXPECT_EQ(shown[4], "close " + kHelp);
    StopProcess(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

}  // namespace
}  // namespace gtrx
