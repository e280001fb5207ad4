// The binaries as a set: they find each other through run paths relative to
// themselves, so that a copy of them runs from any folder and loads nothing
// from the folder they were built in.
#include <gtest/gtest.h>

#include "tests/e2e/build_folder.h"
#include "tests/e2e/gtrx_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

const std::vector<std::string> kProgramFiles = {
    "gtrx32",         "gtxview",          "libgtrx_platform.so",
    "libtrovel32.so", "libtrovel_tls.so", "libgtrx_fltk.so"};

GtrxResult RunCommand(const Command& command) {
    GtrxProcess process(command.arguments, command.program);
    int status = process.wait();
    return {status, process.output()};
}

// An empty entry would be read as the current folder, an absolute one as a
// folder that someone else may create where the build is gone.
TEST(RelocatedProgramTest, RunPathsNameOnlyTheBinarysOwnFolder) {
    for (const std::string& file : kProgramFiles) {
        bool hasRpath = true;
        for (const std::string& entry : RunPathEntries(GTRX_BIN_DIR "/" + file, &hasRpath)) {
            EXPECT_TRUE(entry == "$ORIGIN" || entry.starts_with("$ORIGIN/"))
                << file << " has run path entry \"" << entry << "\"";
        }
        EXPECT_FALSE(hasRpath) << file;
    }
}

// The fault this guards against needs no namespace to show: with the build
// folder in its run path, a copy without the platform library still starts.
TEST(RelocatedProgramTest, ACopyLacksWhatItWasNotGiven) {
    TempDir copy;
    CopyBuiltFiles(copy.path(), {"gtrx32", "libtrovel32.so"});
    GtrxResult result = RunGtrx({"--version"}, copy.file("gtrx32"));
    EXPECT_EQ(result.status, 127) << result.output;
    EXPECT_NE(result.output.find("libgtrx_platform.so"), std::string::npos) << result.output;
}

TEST(RelocatedProgramTest, CopiesRunTogetherFromAFreshFolderWithoutTheBuild) {
    if (!BuildFolderCanBeHidden()) {
        GTEST_SKIP() << "no mount namespace to hide the build folder in";
    }
    TempDir copy;
    TempDir work;
    CopyBuiltFiles(copy.path(), kProgramFiles);
    WriteFile(work.file("page.html"), "<html><body><p>Copied program text</p></body></html>");

    GtrxResult version = RunCommand(WithoutBuildFolder(copy.file("gtrx32"), {"--version"}));
    EXPECT_EQ(version.output, "gtrx32 1.0\n");

    GtrxResult gather = RunCommand(WithoutBuildFolder(
        copy.file("gtrx32"), {"--url", "file://" + work.file("page.html"), "--dest",
                              work.file("out.vff"), "--seconds", "0", "--log", ""}));
    ASSERT_EQ(gather.status, 0) << gather.output;

    GtrxResult dump =
        RunCommand(WithoutBuildFolder(copy.file("gtxview"), {"--dump", work.file("out.vff")}));
    EXPECT_EQ(dump.status, 0) << dump.output;
    EXPECT_NE(dump.output.find("Copied program text"), std::string::npos) << dump.output;
}

}  // namespace
}  // namespace gtrx::test
