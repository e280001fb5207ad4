/*
 * Checks which of two places ProgramFileIn names for a data file: the folder it is given, or
 * share/gatherix in the same prefix. Each case lays out a small tree and compares the path that
 * comes back.
 */
#include "platform/program_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

namespace fs = std::filesystem;

// An installed tree: the binaries in lib/gatherix, the data in share/gatherix.
TEST(ProgramFilesTest, DataIsBesideTheProgramElseWhereTheInstallPutsIt) {
    struct Case {
        const char* what;
        bool beside;         // the file is beside the executable
        bool installedTree;  // share/gatherix exists
        const char* expected;
    };
    const Case cases[] = {
        {"build tree or copy", true, false, "lib/gatherix/nfo/gtxhelp.nfo"},
        {"a file put beside an installed program wins", true, true, "lib/gatherix/nfo/gtxhelp.nfo"},
        {"installed", false, true, "share/gatherix/nfo/gtxhelp.nfo"},
        {"neither", false, false, "lib/gatherix/nfo/gtxhelp.nfo"},
    };
    for (const Case& c : cases) {
        // A new prefix for each case, or the file the first one puts beside the program would
        // decide the later ones too.
        test::TempDir prefix;
        fs::create_directories(prefix.file("lib/gatherix/nfo"));
        if (c.beside) {
            test::WriteFile(prefix.file("lib/gatherix/nfo/gtxhelp.nfo"), "");
        }
        // Only the folder is made, not the file in it, so the installed path must follow from
        // share/gatherix alone.
        if (c.installedTree) {
            fs::create_directories(prefix.file("share/gatherix"));
        }
        EXPECT_EQ(ProgramFileIn(prefix.file("lib/gatherix/"), "nfo/gtxhelp.nfo"),
                  prefix.file(c.expected))
            << c.what;
    }
}

}  // namespace
}  // namespace gtrx
