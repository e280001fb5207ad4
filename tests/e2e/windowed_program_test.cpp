// gtrx32 without arguments on an X display of the test's own, used as a
// person uses it: with the keyboard, through its windows.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/gtrx_process.h"
#include "tests/e2e/x_display.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

namespace fs = std::filesystem;

// A first start: the e-mail dialog, then the main window, a run of two
// pages of one server (so the status window stays up for the second's
// politeness wait), and Exit.
TEST(WindowedProgramTest, AFirstStartGathersAPageAndKeepsTheAddress) {
    TempDir dir;
    fs::create_directories(dir.file("site"));
    WriteFile(dir.file("site/a.html"),
              "<html><head><title>First</title></head><body><p>First page text</p>"
              "<a href=\"b.html\">next</a></body></html>");
    WriteFile(dir.file("site/b.html"), "<html><body><p>Second page text</p></body></html>");
    NginxServer nginx(dir.file("site"));
    WriteStoredSettings(dir.file("config"), "seconds=1\nlogfile=\n");
    std::string destination = dir.file("gathered");

    XvfbDisplay display;
    GtrxProcess program({}, kGtrxProgram, dir.file("config"), "", display.clientEnvironment());

    std::string email = display.waitForWindow("^E-mail Address$");
    ASSERT_FALSE(email.empty()) << program.output();
    display.type(email, "me@example.org");
    display.key(email, "Return");

    std::string main = display.waitForWindow("^Varox Gatherix$");
    ASSERT_FALSE(main.empty()) << program.output();
    display.type(main, nginx.baseUrl() + "/a.html");
    display.key(main, "Tab");
    display.type(main, destination);
    display.key(main, "Return");

    EXPECT_FALSE(display.waitForWindow("^Varox Retrieval Status$").empty()) << program.output();
    EXPECT_TRUE(display.waitUntilGone("^Varox Retrieval Status$")) << program.output();
    std::string summary = display.waitForWindow("^Retrieval Finished$");
    ASSERT_FALSE(summary.empty()) << program.output();
    display.key(summary, "Return");
    main = display.waitForWindow("^Varox Gatherix$");
    ASSERT_FALSE(main.empty()) << program.output();

    std::string flatFile = ReadFile(destination + ".vff");
    EXPECT_NE(flatFile.find("First page text"), std::string::npos);
    EXPECT_NE(flatFile.find("Second page text"), std::string::npos);

    display.key(main, "Escape");
    EXPECT_EQ(program.wait(60), 0) << program.output();
    std::string settings = ReadFile(dir.file("config/Varox/WWWGatherix.conf"));
    EXPECT_NE(settings.find("email=me@example.org\n"), std::string::npos) << settings;
}

}  // namespace
}  // namespace gtrx::test
