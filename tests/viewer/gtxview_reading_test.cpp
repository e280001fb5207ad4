// gtxview used as a reader uses it, under Xvfb with xdotool: a search of the
// whole infobase opens the page of its best hit, the page's text copies as
// it reads (code with its indentation and blank lines, tables by tabs), and
// a letter typed on the page starts a find instead of pressing a button.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "tests/e2e/gtrx_process.h"
#include "tests/e2e/x_display.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

const std::string kViewer = GTRX_BIN_DIR "/gtxview";

std::string Page(int id, const std::string& title, const std::string& body) {
    char number[8];
    std::snprintf(number, sizeof number, "%05d", id);
    return "<RD><RD:Title><NT:1.91250,0.74028>http://h/" + std::to_string(id) +
           ".html<CR>URL ID: " + number + "#</NT><JD:\"" + number + "#\">" + title + "\r\n<RD>" +
           body + "\r\n";
}

const std::string kInfobase =
    "<CM>\r\n</CM>\r\n<DI:\"default.def\">\r\n" +
    Page(1, "Loops", "for loops iterate over a sequence.") +
    Page(2, "Defining Functions",
         "The fib function:<CR><LW:22.00000><FT:Courier New,SR><PT:10>def fib(n):<CR>"
         "    a, b = 0, 1<CR><CR>    while a << n:<CR>        a, b = b, a+b<CR>") +
    Page(3, "Classes", "A class holds functions; fib is not one of them.") +
    Page(4, "Tables",
         "<BD+>Name<BD-><TB><BD+>Value<BD-><CR>alpha<TB>1<CR>a much longer name<TB>22<CR>");

// Selects the whole page of window and copies it; the clipboard's text.
std::string CopiedPage(const XvfbDisplay& display, const std::string& window) {
    return display.copied([&] {
        display.key(window, "ctrl+a");
        display.key(window, "ctrl+c");
    });
}

class GtxviewReadingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (system("command -v xclip >/dev/null") != 0) {
            GTEST_SKIP() << "needs xclip";
        }
        WriteFile(flat_, kInfobase);
    }

    std::string shot(const std::string& name) const {
        return std::string(GTRX_BIN_DIR) + "/gtxview-" + name + ".png";
    }

    TempDir dir_;
    std::string flat_ = dir_.file("book.vff");
};

TEST_F(GtxviewReadingTest, SearchOpensTheBestHitAndItsTextCopiesAsItReads) {
    XvfbDisplay display;
    GtrxProcess viewer({flat_}, kViewer, dir_.file("config"), "", display.clientEnvironment());
    std::string window = display.waitForWindow("^book.vff - gtxview$");
    ASSERT_FALSE(window.empty()) << viewer.output();

    display.key(window, "ctrl+k");
    display.type(window, "fib function");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    display.screenshot(shot("search-results"));
    display.key(window, "Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    display.screenshot(shot("search-hit"));

    // Escape hands the keyboard to the page; its text goes to the clipboard.
    display.key(window, "Escape");
    std::string copied = CopiedPage(display, window);
    EXPECT_NE(copied.find("Defining Functions\n\n"), std::string::npos) << copied;
    EXPECT_NE(copied.find("The fib function:\ndef fib(n):\n    a, b = 0, 1\n\n"
                          "    while a < n:\n        a, b = b, a+b\n"),
              std::string::npos)
        << copied;

    display.key(window, "ctrl+w");
    EXPECT_EQ(viewer.wait(60), 0) << viewer.output();
}

// On a loaded machine the viewer gets its keys late and all at once: Enter
// comes before the search's pause is over. Stopping the viewer while the
// person types makes that happen every time.
TEST_F(GtxviewReadingTest, EnterTypedBeforeTheSearchPauseOpensTheBestHit) {
    XvfbDisplay display;
    GtrxProcess viewer({flat_}, kViewer, dir_.file("config"), "", display.clientEnvironment());
    std::string window = display.waitForWindow("^book.vff - gtxview$");
    ASSERT_FALSE(window.empty()) << viewer.output();

    viewer.signal(SIGSTOP);
    display.key(window, "ctrl+k");
    display.type(window, "fib function");
    display.key(window, "Return");
    display.key(window, "Escape");
    std::string copied = display.copied([&] {
        display.key(window, "ctrl+a");
        display.key(window, "ctrl+c");
        viewer.signal(SIGCONT);
    });
    EXPECT_NE(copied.find("Defining Functions\n\n"), std::string::npos) << copied;

    display.key(window, "ctrl+w");
    EXPECT_EQ(viewer.wait(60), 0) << viewer.output();
}

TEST_F(GtxviewReadingTest, ALetterOnThePageStartsAFindAndPressesNoButton) {
    XvfbDisplay display;
    GtrxProcess viewer({flat_}, kViewer, dir_.file("config"), "", display.clientEnvironment());
    std::string window = display.waitForWindow("^book.vff - gtxview$");
    ASSERT_FALSE(window.empty()) << viewer.output();
    display.xdotool({"mousemove", "--window", window, "600", "300", "click", "1"});
    // "o" was Open, "b" Back, "f" Forward, "h" Help.
    display.type(window, "ob");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(display.waitUntilGone("Open a Varox flat file", 1));
    display.screenshot(shot("type-to-find"));

    // The find goes on into the next pages; its text copies from the field.
    display.key(window, "BackSpace");
    display.key(window, "BackSpace");
    display.type(window, "fib");
    display.key(window, "Return");
    display.key(window, "Escape");
    std::string found = CopiedPage(display, window);
    EXPECT_NE(found.find("def fib(n):"), std::string::npos) << found;

    // A table's cells stand in columns; they copy parted by tabs.
    display.key(window, "ctrl+f");
    display.type(window, "alpha");
    display.key(window, "Return");
    display.screenshot(shot("table"));
    display.key(window, "Escape");
    std::string table = CopiedPage(display, window);
    EXPECT_NE(table.find("Name\tValue\nalpha\t1\na much longer name\t22\n"), std::string::npos)
        << table;
    display.key(window, "ctrl+w");
    EXPECT_EQ(viewer.wait(60), 0) << viewer.output();
}

// Started without a file, the viewer opens the infobase left last, at the
// page it was left at.
TEST_F(GtxviewReadingTest, TheNextStartReturnsToTheLastPage) {
    XvfbDisplay display;
    {
        GtrxProcess viewer({flat_}, kViewer, dir_.file("config"), "", display.clientEnvironment());
        std::string window = display.waitForWindow("^book.vff - gtxview$");
        ASSERT_FALSE(window.empty()) << viewer.output();
        display.key(window, "ctrl+f");
        display.type(window, "alpha");
        display.key(window, "Return");
        display.key(window, "Escape");
        display.key(window, "ctrl+plus");
        display.key(window, "ctrl+w");
        ASSERT_EQ(viewer.wait(60), 0) << viewer.output();
    }
    GtrxProcess viewer({}, kViewer, dir_.file("config"), "", display.clientEnvironment());
    std::string window = display.waitForWindow("^book.vff - gtxview$");
    ASSERT_FALSE(window.empty()) << viewer.output();
    display.screenshot(shot("returned"));
    std::string page = CopiedPage(display, window);
    EXPECT_NE(page.find("Name\tValue"), std::string::npos) << page;
    display.key(window, "ctrl+w");
    EXPECT_EQ(viewer.wait(60), 0) << viewer.output();
}

}  // namespace
}  // namespace gtrx::test
