// gtxview's window on pages built to break it: a word of 400,000 characters,
// a line of 50 MB and a line of a million jump links. Each page is shown,
// scrolled to its end and back, and the window closes normally: no X
// request the page makes may pass the server's limit.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/gtrx_process.h"
#include "tests/e2e/x_display.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

const std::string kViewer = GTRX_BIN_DIR "/gtxview";

std::string Repeated(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

struct HostilePage {
    const char* name;
    std::string body;
};

TEST(GtxviewHostileWindowTest, ShowsPagesThatBreakLineLayout) {
    const HostilePage pages[] = {
        {"long-word", std::string(400000, 'w')},
        {"long-title", "<RD:Title>" + std::string(400000, 't') + "\r\n<RD>text"},
        {"long-line", Repeated("word ", 10 * 1000 * 1000)},
        {"long-code-line", "<LW:22.00000><FT:Courier New,SR>" + std::string(1 << 20, 'c')},
        {"million-links", Repeated("<JL:Jump,\"00001#\">x<EL> ", 1000 * 1000)},
    };
    TempDir dir;
    XvfbDisplay display;
    for (const HostilePage& page : pages) {
        std::string path = dir.file(std::string(page.name) + ".vff");
        WriteFile(path, "<RD><JD:\"00001#\">" + page.body + "\r\n");
        GtrxProcess viewer({path}, kViewer, dir.file("config"), "", display.clientEnvironment());
        std::string window =
            display.waitForWindow("^" + std::string(page.name) + ".vff - gtxview$");
        ASSERT_FALSE(window.empty()) << page.name << ": " << viewer.output();
        display.key(window, "End");
        display.key(window, "Home");
        display.screenshot(std::string(GTRX_BIN_DIR) + "/gtxview-hostile-" + page.name + ".png");
        display.key(window, "ctrl+w");
        EXPECT_EQ(viewer.wait(120), 0) << page.name << ": " << viewer.output();
    }
}

}  // namespace
}  // namespace gtrx::test
