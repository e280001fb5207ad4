// F1 in the windowed program: gtrx32 starts the help viewer, gtxview, and
// drives it, on an X display of the test's own.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/e2e/gtrx_process.h"
#include "tests/e2e/x_display.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kViewer = GTRX_BIN_DIR "/gtxview";
const std::string kMainTitle = "^Varox Gatherix$";
const std::string kHelpTitle = "^gtxhelp\\.nfo - gtxview$";

// Whether done() comes true within seconds.
bool Within(double seconds, const std::function<bool()>& done) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The gtxview processes that serve help in runtime (their XDG_RUNTIME_DIR):
// those the program of one test started.
std::vector<int> ViewersIn(const std::string& runtime) {
    const std::string viewer = fs::canonical(kViewer);
    const std::string setting = std::string("\0XDG_RUNTIME_DIR=", 17) + runtime + '\0';
    std::vector<int> pids;
    for (const fs::directory_entry& process : fs::directory_iterator("/proc")) {
        std::string pid = process.path().filename();
        std::error_code error;
        if (pid.find_first_not_of("0123456789") != std::string::npos ||
            fs::read_symlink(process.path() / "exe", error) != viewer) {
            continue;
        }
        try {
            std::string environment = '\0' + ReadFile(process.path() / "environ");
            if (environment.find(setting) != std::string::npos) {
                pids.push_back(std::stoi(pid));
            }
        } catch (const std::runtime_error&) {
            // It ended meanwhile.
        }
    }
    return pids;
}

class WindowedHelpTest : public testing::Test {
  protected:
    WindowedHelpTest() {
        WriteStoredSettings(dir.file("config"), "email=me@example.org\nlogfile=\n");
        fs::create_directories(runtime);
    }
    ~WindowedHelpTest() override {
        for (int pid : ViewersIn(runtime)) {
            kill(pid, SIGKILL);
        }
    }

    // Runs program on the display, with help conversations in runtime only.
    std::unique_ptr<GtrxProcess> start(const std::string& program) {
        std::vector<std::string> environment = display.clientEnvironment();
        environment.push_back("XDG_RUNTIME_DIR=" + runtime);
        return std::make_unique<GtrxProcess>(std::vector<std::string>{}, program,
                                             dir.file("config"), "", environment);
    }

    TempDir dir;
    std::string runtime = dir.file("runtime");
    XvfbDisplay display;
};

TEST_F(WindowedHelpTest, F1StartsTheViewerOnceAndBringsItToTheFrontEachTime) {
    std::unique_ptr<GtrxProcess> program = start(kGtrxProgram);
    std::string main = display.waitForWindow(kMainTitle);
    ASSERT_FALSE(main.empty()) << program->output();

    display.key(main, "F1");
    std::string help = display.waitForWindow(kHelpTitle);
    ASSERT_FALSE(help.empty()) << program->output();
    std::vector<int> viewers = ViewersIn(runtime);
    EXPECT_EQ(viewers.size(), 1u);
    EXPECT_TRUE(Within(10, [&] { return display.isAbove(help, main); }));

    // Again, with the main window in front: the same viewer comes forward.
    display.xdotool({"windowraise", main});
    ASSERT_TRUE(Within(10, [&] { return display.isAbove(main, help); }));
    display.key(main, "F1");
    EXPECT_TRUE(Within(10, [&] { return display.isAbove(help, main); })) << program->output();
    EXPECT_EQ(ViewersIn(runtime), viewers);
    EXPECT_TRUE(fs::exists(runtime + "/gatherix/Varox_HELP.socket"));

    // F1 in a file picker (the destination's) brings the help over it.
    display.key(main, "alt+r");
    std::string picker = display.waitForWindow("^Browse$");
    ASSERT_FALSE(picker.empty()) << program->output();
    ASSERT_TRUE(display.isAbove(picker, help));
    display.key(picker, "F1");
    EXPECT_TRUE(Within(10, [&] { return display.isAbove(help, picker); })) << program->output();
    EXPECT_EQ(ViewersIn(runtime), viewers);
    display.key(picker, "Escape");
    ASSERT_TRUE(display.waitUntilGone("^Browse$")) << program->output();

    // Exit closes the help it opened, and the viewer ends with its window.
    display.key(main, "Escape");
    EXPECT_EQ(program->wait(60), 0) << program->output();
    EXPECT_TRUE(display.waitUntilGone(kHelpTitle));
    EXPECT_TRUE(Within(30, [&] { return ViewersIn(runtime).empty(); }));
}

// Without a viewer beside the program, F1 shows nothing and the window goes
// on: the About box opens after it, and is the only other window there was.
TEST_F(WindowedHelpTest, F1WithoutAViewerShowsNothing) {
    fs::create_directories(dir.file("program"));
    CopyBuiltFiles(dir.file("program"),
                   {"gtrx32", "libgtrx_platform.so", "libtrovel32.so", "libgtrx_fltk.so"});
    std::unique_ptr<GtrxProcess> program = start(dir.file("program/gtrx32"));
    std::string main = display.waitForWindow(kMainTitle);
    ASSERT_FALSE(main.empty()) << program->output();

    display.key(main, "F1");
    display.key(main, "alt+a");
    std::string about = display.waitForWindow("^About Varox Gatherix$");
    ASSERT_FALSE(about.empty()) << program->output();
    std::string shown = display.xdotool({"search", "--onlyvisible", "--name", "."});
    EXPECT_EQ(shown, main + "\n" + about + "\n");
    display.key(about, "Return");
    ASSERT_TRUE(display.waitUntilGone("^About Varox Gatherix$"));
    display.key(main, "Escape");
    EXPECT_EQ(program->wait(60), 0) << program->output();
}

}  // namespace
}  // namespace gtrx::test
