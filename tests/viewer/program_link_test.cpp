// What the viewer runs for a program link: never an option, whoever wrote
// the flat file.
#include "viewer/program_link.h"

#include <gtest/gtest.h>

namespace gtrx {
namespace {

TEST(ProgramLinkTest, TheUrlIsOneArgumentAndNeverAnOption) {
    struct Case {
        std::string command;
        std::optional<ProgramLinkRun> run;
    };
    const Case cases[] = {
        {"/usr/bin/firefox http://h/a.html",
         ProgramLinkRun{"/usr/bin/firefox", {"http://h/a.html"}}},
        // The program's path may hold spaces; the URL cannot.
        {"/opt/My Browser/run mailto:me@h", ProgramLinkRun{"/opt/My Browser/run", {"mailto:me@h"}}},
        {"/usr/bin/viewer", ProgramLinkRun{"/usr/bin/viewer", {}}},
        {"/usr/bin/viewer ", ProgramLinkRun{"/usr/bin/viewer", {}}},
        // A dash inside the argument, or one the gatherer escaped, is no option.
        {"B http://h/--kiosk", ProgramLinkRun{"B", {"http://h/--kiosk"}}},
        {"B %2D%2Dkiosk", ProgramLinkRun{"B", {"%2D%2Dkiosk"}}},
        // Written elsewhere: the browser would read these as its options.
        {"/usr/bin/firefox --proxy-server=127.0.0.1:8080", std::nullopt},
        {"/usr/bin/firefox -private-window", std::nullopt},
        {"/usr/bin/firefox http://h/ -", std::nullopt},
        {"/usr/bin/firefox --", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgramLinkRunOf(c.command), c.run) << c.command;
    }
}

}  // namespace
}  // namespace gtrx
