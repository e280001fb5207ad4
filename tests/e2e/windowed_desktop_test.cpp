// The windowed program under a window manager, as on a desktop, driven by
// the keyboard: the summary that stands for the status window at the end of
// a run, its Open button, the box that says why a fetch failed, a path typed
// into the file chooser, boxes kept over the dialog they belong to, and the
// offer to resume a run that did not finish, and Update.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/e2e/gtrx_process.h"
#include "tests/e2e/x_display.h"
#include "tests/support/nginx_server.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

namespace fs = std::filesystem;

const std::string kMainTitle = "^Varox Gatherix$";
const std::string kSummaryTitle = "^Retrieval Finished$";

// The gtxview processes showing path.
std::vector<int> ViewersOf(const std::string& path) {
    std::vector<int> pids;
    for (const fs::directory_entry& process : fs::directory_iterator("/proc")) {
        std::string pid = process.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        try {
            std::string command = ReadFile(process.path() / "cmdline");
            if (command.find("gtxview") != std::string::npos &&
                command.find(path) != std::string::npos) {
                pids.push_back(std::stoi(pid));
            }
        } catch (const std::runtime_error&) {
            // It ended meanwhile.
        }
    }
    return pids;
}

class WindowedDesktopTest : public testing::Test {
  protected:
    WindowedDesktopTest() {
        fs::create_directories(dir.file("site"));
        for (int i = 1; i <= 6; ++i) {
            WriteFile(dir.file("site/p" + std::to_string(i) + ".html"),
                      "<html><body><p>Page " + std::to_string(i) + "</p><a href=\"p" +
                          std::to_string(i + 1) + ".html\">next</a></body></html>");
        }
        WriteStoredSettings(dir.file("config"),
                            "email=me@example.org\nseconds=0\nmax_docs=3\n"
                            "logfile=" +
                                dir.file("run.log") + "\n");
        fs::create_directories(dir.file("runtime"));
    }

    void startProgram() {
        std::vector<std::string> environment = display.clientEnvironment();
        environment.push_back("XDG_RUNTIME_DIR=" + dir.file("runtime"));
        program = std::make_unique<GtrxProcess>(std::vector<std::string>{}, kGtrxProgram,
                                                dir.file("config"), "", environment);
    }

    // gtrx32 on the display, its main window shown: origin and destination
    // typed, and Start pressed.
    std::string startRun(const std::string& origin) {
        startProgram();
        std::string main = display.waitForWindow(kMainTitle);
        EXPECT_FALSE(main.empty()) << program->output();
        EXPECT_TRUE(display.onScreen(main));
        display.type(main, origin);
        display.key(main, "Tab");
        display.type(main, destination);
        display.key(main, "Return");
        return main;
    }

    // Leaves the main window, which comes back after the run.
    void exitProgram() {
        std::string main = display.waitForWindow(kMainTitle);
        ASSERT_FALSE(main.empty()) << program->output();
        display.key(main, "Escape");
        EXPECT_EQ(program->wait(60), 0) << program->output();
    }

    TempDir dir;
    std::string destination = dir.file("out.vff");
    XvfbDisplay display;
    WindowManager windowManager{display};
    std::unique_ptr<GtrxProcess> program;
};

// The limit that stopped the run is named in the summary (its wording is
// tested on the headless backend; here: it comes, alone, and opens the file).
TEST_F(WindowedDesktopTest, ARunStoppedByTheDocumentLimitEndsInItsSummary) {
    startRun(dir.file("site/p1.html"));
    std::string summary = display.waitForWindow(kSummaryTitle);
    ASSERT_FALSE(summary.empty()) << program->output();
    display.screenshot(dir.file("summary.png"));
    EXPECT_EQ(display.xdotool({"search", "--onlyvisible", "--name", "^(Information|Question)$"}),
              "");
    EXPECT_TRUE(display.waitUntilGone("^Varox Retrieval Status$"));
    EXPECT_TRUE(display.onScreen(summary));

    display.key(summary, "alt+o");
    std::string viewer = display.waitForWindow("^out\\.vff - gtxview$");
    EXPECT_FALSE(viewer.empty()) << program->output();
    std::vector<int> viewers = ViewersOf(destination);
    EXPECT_EQ(viewers.size(), 1u);
    for (int pid : viewers) {
        kill(pid, SIGKILL);
    }

    display.key(summary, "Escape");
    EXPECT_TRUE(display.waitUntilGone(kSummaryTitle)) << program->output();
    EXPECT_NE(ReadFile(destination).find("Page 3"), std::string::npos);
    exitProgram();
}

// The box for a closed port stays over the status window (its text, with the
// library's reason, is tested on the headless backend); then the summary,
// then the question about the failed URLs.
TEST_F(WindowedDesktopTest, AFailedFetchIsShownOverTheStatusWindowBeforeTheSummary) {
    startRun("127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/");
    std::string box = display.waitForWindow("^Error$");
    ASSERT_FALSE(box.empty()) << program->output();
    std::string status = display.waitForWindow("^Varox Retrieval Status$");
    EXPECT_TRUE(display.onScreen(status));
    EXPECT_EQ(display.transientFor(box), status);
    EXPECT_TRUE(display.isAbove(box, status));
    display.screenshot(dir.file("failure.png"));
    display.key(box, "Return");

    std::string summary = display.waitForWindow(kSummaryTitle);
    ASSERT_FALSE(summary.empty()) << program->output();
    EXPECT_EQ(display.xdotool({"search", "--onlyvisible", "--name", "^Question$"}), "");
    display.key(summary, "Escape");
    std::string question = display.waitForWindow("^Question$");
    ASSERT_FALSE(question.empty()) << program->output();
    display.key(question, "n");
    exitProgram();
}

// The centre of the control at x, y, width, height (dialog units) of a dialog
// of dialogWidth, dialogHeight units shown as window, clicked with the mouse.
void ClickControl(const XvfbDisplay& display, const std::string& window, int x, int y, int width,
                  int height, int dialogWidth, int dialogHeight) {
    std::istringstream geometry(display.xdotool({"getwindowgeometry", "--shell", window}));
    int pixelsWide = 0, pixelsHigh = 0;
    for (std::string line; std::getline(geometry, line);) {
        if (line.starts_with("WIDTH=")) {
            pixelsWide = std::stoi(line.substr(6));
        } else if (line.starts_with("HEIGHT=")) {
            pixelsHigh = std::stoi(line.substr(7));
        }
    }
    display.xdotool({"mousemove", "--window", window,
                     std::to_string((x + width / 2) * pixelsWide / dialogWidth),
                     std::to_string((y + height / 2) * pixelsHigh / dialogHeight), "click", "1"});
}

// How many lines of nginx's access log name uri.
size_t RequestsOf(const NginxServer& nginx, const std::string& uri, const std::string& status) {
    std::istringstream lines(ReadFile(nginx.accessLogPath()));
    size_t count = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string msec, method, asked, answered;
        fields >> msec >> method >> asked >> answered;
        count += asked == uri && answered == status;
    }
    return count;
}

// A run into the destination that was killed is offered for resuming, and
// goes on without asking again for what it fetched; Update then asks the
// server only whether each page changed, without asking to replace the file.
TEST_F(WindowedDesktopTest, AnUnfinishedRunIsOfferedAndUpdateAsksOnlyWhetherPagesChanged) {
    NginxServer nginx(dir.file("site"));
    const std::string start = nginx.baseUrl() + "/p1.html";
    {
        // The windows' bounds, with a store of its own (a run stores its
        // pause raised to the least that is kept).
        GtrxProcess killed(
            {"--url", start, "--dest", destination, "--seconds", "2", "--max-docs", "2"});
        nginx.awaitAccessLog(2);  // the robots file and the first page
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // kept, the next not asked
        killed.signal(SIGKILL);
        killed.wait();
    }
    ASSERT_EQ(RequestsOf(nginx, "/p1.html", "200"), 1u);
    // Two pages: the windows wait at least 15 s between requests to a server.
    WriteStoredSettings(dir.file("config"), "email=me@example.org\nmax_docs=2\n");
    startRun(start);
    std::string question = display.waitForWindow("^Question$");
    ASSERT_FALSE(question.empty()) << program->output();
    display.screenshot(dir.file("resume.png"));
    display.key(question, "y");
    std::string summary = display.waitForWindow(kSummaryTitle);
    ASSERT_FALSE(summary.empty()) << program->output();
    display.key(summary, "Escape");
    EXPECT_TRUE(display.waitUntilGone(kSummaryTitle)) << program->output();
    std::string flatFile = ReadFile(destination);
    for (const char* text : {"Page 1", "Page 2"}) {
        EXPECT_NE(flatFile.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(RequestsOf(nginx, "/p1.html", "200"), 1u);  // taken from the cache

    std::string main = display.waitForWindow(kMainTitle);
    ASSERT_FALSE(main.empty()) << program->output();
    display.screenshot(dir.file("update.png"));
    ClickControl(display, main, 152, 178, 50, 14, 211, 242);  // Update
    summary = display.waitForWindow(kSummaryTitle);
    ASSERT_FALSE(summary.empty()) << program->output();
    EXPECT_EQ(display.xdotool({"search", "--onlyvisible", "--name", "^Question$"}), "");
    display.key(summary, "Escape");
    EXPECT_TRUE(display.waitUntilGone(kSummaryTitle)) << program->output();
    for (const char* page : {"/p1.html", "/p2.html"}) {
        EXPECT_EQ(RequestsOf(nginx, page, "304"), 1u) << page;
    }
    EXPECT_EQ(ReadFile(destination), flatFile);
    exitProgram();
}

// A whole path typed into the chooser's name field replaces the folder it
// opens with, as in a shell.
TEST_F(WindowedDesktopTest, TheFileChooserTakesATypedPath) {
    startProgram();
    std::string main = display.waitForWindow(kMainTitle);
    ASSERT_FALSE(main.empty()) << program->output();
    display.type(main, dir.file("site/p1.html"));
    display.key(main, "alt+r");
    std::string chooser = display.waitForWindow("^Browse$");
    ASSERT_FALSE(chooser.empty()) << program->output();
    EXPECT_TRUE(display.onScreen(chooser));
    display.type(chooser, dir.file("typed.vff"));
    display.key(chooser, "Return");
    ASSERT_TRUE(display.waitUntilGone("^Browse$")) << program->output();
    display.key(main, "alt+s");
    std::string summary = display.waitForWindow(kSummaryTitle);
    ASSERT_FALSE(summary.empty()) << program->output();
    display.key(summary, "Escape");
    EXPECT_NE(ReadFile(dir.file("typed.vff")).find("Page 3"), std::string::npos);
    exitProgram();
}

// The e-mail dialog shows its placeholder as a hint, so Return on it as it
// opens is refused, in a box kept over the dialog.
TEST_F(WindowedDesktopTest, TheFirstStartRefusesAnAddressNotGivenInABoxOverItsDialog) {
    WriteStoredSettings(dir.file("config"), "seconds=0\n");
    startProgram();
    std::string email = display.waitForWindow("^E-mail Address$");
    ASSERT_FALSE(email.empty()) << program->output();
    EXPECT_TRUE(display.onScreen(email));
    display.screenshot(dir.file("email.png"));
    display.key(email, "Return");
    std::string box = display.waitForWindow("^Error$");
    ASSERT_FALSE(box.empty()) << program->output();
    EXPECT_EQ(display.transientFor(box), email);
    EXPECT_TRUE(display.isAbove(box, email));
    display.key(box, "Return");
    display.type(email, "me@example.org");
    display.key(email, "Return");
    exitProgram();
}

}  // namespace
}  // namespace gtrx::test
