// The Setup dialog's More... dialog in the windowed program, used with the
// keyboard as a person uses it; its screenshot is left beside the program.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/gtrx_process.h"
#include "tests/e2e/x_display.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

TEST(WindowedSetupTest, MoreSetupStoresTheScopeOfTheRun) {
    TempDir dir;
    WriteStoredSettings(dir.file("config"), "email=me@example.org\ninclude=/docs/\n");
    XvfbDisplay display;
    WindowManager windowManager{display};
    GtrxProcess program({}, kGtrxProgram, dir.file("config"), "", display.clientEnvironment());

    std::string main = display.waitForWindow("^Varox Gatherix$");
    ASSERT_FALSE(main.empty()) << program.output();
    display.key(main, "alt+t");
    std::string setup = display.waitForWindow("^Setup$");
    ASSERT_FALSE(setup.empty()) << program.output();
    display.key(setup, "alt+r");
    std::string more = display.waitForWindow("^More Setup$");
    ASSERT_FALSE(more.empty()) << program.output();
    display.screenshot(std::string(GTRX_BIN_DIR) + "/more-setup-dialog.png");

    display.key(more, "space");  // the focused box: stay below the start directory
    display.key(more, "alt+x");
    display.type(more, "\\?print= /old/");
    display.key(more, "alt+h");
    display.type(more, "X-Token: t1 | X-Site: docs");
    display.key(more, "Return");
    EXPECT_TRUE(display.waitUntilGone("^More Setup$")) << program.output();
    display.key(setup, "alt+e");  // off the More... button, so that Return is OK
    display.key(setup, "Return");
    EXPECT_TRUE(display.waitUntilGone("^Setup$")) << program.output();
    display.key(main, "Escape");
    EXPECT_EQ(program.wait(60), 0) << program.output();

    std::string stored = ReadFile(dir.file("config/Varox/WWWGatherix.conf"));
    for (const char* line : {"no_parent=1\n", "include=/docs/\n", "exclude=\\\\?print=\\n/old/\n",
                             "headers=X-Token: t1\\nX-Site: docs\n"}) {
        EXPECT_NE(stored.find(line), std::string::npos) << line << stored;
    }
}

}  // namespace
}  // namespace gtrx::test
