// gtxview with windows under Xvfb, driven as the help link and a person
// drive it: a help request opens its window, Ctrl+W closes it and ends the
// viewer, the next request starts it again, and the link's Close at the end
// leaves no window behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"
#include "ui/help_client.h"

namespace gtrx {
namespace {

const std::string kViewer = std::string(GTRX_BIN_DIR) + "/gtxview";
const std::string kHelp = std::string(GTRX_BIN_DIR) + "/nfo/gtxhelp.nfo";
constexpr int kTimeoutMs = 10000;

// Standard output of a shell command (the test's own, fixed commands).
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) {
            out += buffer;
        }
        pclose(pipe);
    }
    return out;
}

bool Within(int timeoutMs, const std::function<bool()>& done) {
    for (int waited = 0; waited < timeoutMs && !done(); waited += 50) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

class GtxviewWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (Output("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && echo yes") !=
            "yes\n") {
            GTEST_SKIP() << "needs Xvfb and xdotool";
        }
        display_ = ":" + std::to_string(70 + getpid() % 200);
        xvfb_ = fork();
        if (xvfb_ == 0) {
            execlp("Xvfb", "Xvfb", display_.c_str(), "-nolisten", "tcp", "-screen", "0",
                   "1280x800x24", nullptr);
            _exit(127);
        }
        std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
        ASSERT_TRUE(Within(kTimeoutMs, [&] { return access(socket.c_str(), F_OK) == 0; }));
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    }
    void TearDown() override {
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
        unsetenv("DISPLAY");
        unsetenv("XDG_RUNTIME_DIR");
    }

    // The id of the help window, or "" when there is none.
    static std::string HelpWindow() {
        std::string id = Output("xdotool search --name '^gtxhelp.nfo - gtxview$' 2>/dev/null");
        return id.substr(0, id.find('\n'));
    }

    test::TempDir runtime_;
    std::string display_;
    pid_t xvfb_ = -1;
};

TEST_F(GtxviewWindowTest, HelpOpensAWindowThatThePersonAndTheLinkClose) {
    HelpClient link(kViewer, kHelp, kTimeoutMs);
    ASSERT_TRUE(link.showTopic("[Level Sub-Heading 1/Setting up:]"));
    std::string window;
    ASSERT_TRUE(Within(kTimeoutMs, [&] { return !(window = HelpWindow()).empty(); }));
    std::string shot = std::string(GTRX_BIN_DIR) + "/gtxview-help-test.png";
    Output("import -display " + display_ + " -window root " + shot + " 2>/dev/null");

    // Ctrl+W closes the only window, and the help-mode viewer ends with it.
    Output("xdotool windowfocus --sync " + window + " key ctrl+w");
    EXPECT_TRUE(Within(kTimeoutMs, [] { return HelpWindow().empty(); }));

    // The link sees its conversations end and starts a viewer again.
    ASSERT_TRUE(link.showTopic("[Level Sub-Heading 2/WWW Browser]"));
    EXPECT_TRUE(Within(kTimeoutMs, [&] { return !HelpWindow().empty(); }));
    link.shutdown();
    EXPECT_TRUE(Within(kTimeoutMs, [] { return HelpWindow().empty(); }));
}

}  // namespace
}  // namespace gtrx
