// The CSO lookup as the program's user meets it: gtrx32 on an X display of
// the test's own asks for the query in the library's dialog; and the batch
// program, which has no one to ask.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/gtrx_process.h"
#include "tests/e2e/x_display.h"
#include "tests/netlib/cso_server.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

TEST(CsoWindowTest, TheProgramAsksForTheQueryAndGathersTheResults) {
    TempDir dir;
    WriteStoredSettings(dir.file("config"), "email=me@example.org\nseconds=0\nlogfile=\n");
    std::string destination = dir.file("phone");
    XvfbDisplay display;
    GtrxProcess program({}, kGtrxProgram, dir.file("config"), "", display.clientEnvironment());

    std::string main = display.waitForWindow("^Varox Gatherix$");
    ASSERT_FALSE(main.empty()) << program.output();
    display.type(main, CsoScript() + "/2");
    display.key(main, "Tab");
    display.type(main, destination);
    display.key(main, "Return");

    std::string lookup = display.waitForWindow("^CSO Lookup$");
    ASSERT_FALSE(lookup.empty()) << program.output();
    // The field takes 40 characters: the last five are never typed.
    std::string query = "echo " + std::string(35, 'q');
    display.type(lookup, query + "XYZZY");
    display.key(lookup, "Return");
    EXPECT_TRUE(display.waitUntilGone("^CSO Lookup$")) << program.output();
    std::string summary = display.waitForWindow("^Retrieval Finished$");
    ASSERT_FALSE(summary.empty()) << program.output();
    display.key(summary, "Return");

    main = display.waitForWindow("^Varox Gatherix$");
    ASSERT_FALSE(main.empty()) << program.output();
    std::string flatFile = ReadFile(destination + ".vff");
    EXPECT_NE(flatFile.find("Results of your search on " + query + "."), std::string::npos)
        << flatFile;
    EXPECT_EQ(flatFile.find("XYZZY"), std::string::npos);

    display.key(main, "Escape");
    EXPECT_EQ(program.wait(60), 0) << program.output();
}

TEST(CsoWindowTest, ABatchRunFailsTheLookupForWantOfSomeoneToAsk) {
    TempDir dir;
    GtrxResult result = RunGtrx({"--url", CsoScript() + "/2", "--dest", dir.file("phone"),
                                 "--seconds", "0", "--log", dir.file("run.log")});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(
        ReadFile(dir.file("run.log")).find("Could not retrieve URL:  \"" + CsoScript() + "/2\""),
        std::string::npos);
}

}  // namespace
}  // namespace gtrx::test
