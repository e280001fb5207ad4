// The program as `cmake --install` leaves it in a prefix of the test's own,
// run with the build folder out of reach: the commands in bin/, their parts
// in lib/gatherix, the help infobase in share/gatherix.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/e2e/build_folder.h"
#include "tests/e2e/gtrx_process.h"
#include "tests/e2e/x_display.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

namespace fs = std::filesystem;

// Installs once for the whole suite into the static prefix_, while config and work are members, so
// each test starts with fresh settings and files. run() serves commands that end by themselves;
// the window tests start a GtrxProcess directly, to send keys while it runs.
class InstalledProgramTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        prefix_ = new TempDir;
        std::string command = std::string(GTRX_CMAKE_COMMAND) +
                              " --install '" GTRX_BUILD_DIR "' --prefix '" + prefix_->path() +
                              "' >/dev/null";
        // Only an exit status of 0 counts as installed. A failure is just recorded here, and SetUp
        // reports it in each test before the body runs.
        installed_ = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    void SetUp() override {
        // Checked before the skip, so a broken install fails even where no mount namespace is
        // available.
        ASSERT_TRUE(installed_) << "cmake --install failed";
        if (!BuildFolderCanBeHidden()) {
            GTEST_SKIP() << "no mount namespace to hide the build folder in";
        }
    }

    static std::string installed(const std::string& path) { return prefix_->file(path); }

    // Runs an installed command to its end where the build cannot be reached.
    GtrxResult run(const std::string& command, const std::vector<std::string>& arguments) {
        Command hidden = WithoutBuildFolder(installed("bin/" + command), arguments);
        // Runs within one test share config as their settings store. The output is read after
        // wait(), so it is complete; the status is -1 if the process had to be killed after the
        // default 120 seconds.
        GtrxProcess process(hidden.arguments, hidden.program, config.path());
        int status = process.wait();
        return {status, process.output()};
    }

    static TempDir* prefix_;
    static bool installed_;
    TempDir config;
    TempDir work;
};

TempDir* InstalledProgramTest::prefix_ = nullptr;
bool InstalledProgramTest::installed_ = false;

TEST_F(InstalledProgramTest, BinariesLieTogetherWithRunPathsOfTheirOwnFolder) {
    // read_symlink gives the link's text without following it, so an absolute target would fail
    // here even if it led to the right file.
    EXPECT_EQ(fs::read_symlink(installed("bin/gtrx32")), "../lib/gatherix/gtrx32");
    EXPECT_EQ(fs::read_symlink(installed("bin/gtxview")), "../lib/gatherix/gtxview");
    for (const char* file : {"gtrx32", "gtxview", "libgtrx_platform.so", "libtrovel32.so",
                             "libtrovel_tls.so", "libgtrx_fltk.so", "libgtxview_svg.so"}) {
        // Starts as true so that the check below fails if RunPathEntries leaves it untouched.
        bool hasRpath = true;
        std::vector<std::string> entries =
            RunPathEntries(installed("lib/gatherix/") + file, &hasRpath);
        // The loader expands $ORIGIN to the folder of the binary itself. Exactly one entry is
        // allowed, so a second one, such as the build folder, fails even when $ORIGIN comes first.
        EXPECT_EQ(entries, std::vector<std::string>{"$ORIGIN"}) << file;
        EXPECT_FALSE(hasRpath) << file;
    }
}

TEST_F(InstalledProgramTest, GathersAndShowsWithoutTheBuild) {
    GtrxResult version = run("gtrx32", {"--version"});
    // Error output lands in the same file, so a loader message beside the version would break this
    // equality as well.
    EXPECT_EQ(version.output, "gtrx32 1.0\n");

    WriteFile(work.file("page.html"), "<html><body><p>Installed program text</p></body></html>");
    GtrxResult gather = run("gtrx32", {"--url", "file://" + work.file("page.html"), "--dest",
                                       work.file("out.vff"), "--seconds", "0", "--log", ""});
    ASSERT_EQ(gather.status, 0) << gather.output;
    // The default definition file is one of the program's data files.
    std::string header =
        "<DI:\"" + fs::canonical(installed("share/gatherix")).string() + "/default.def\">\r\n";
    EXPECT_NE(ReadFile(work.file("out.vff")).find(header), std::string::npos);
    GtrxResult dump = run("gtxview", {"--dump", work.file("out.vff")});
    EXPECT_EQ(dump.status, 0) << dump.output;
    EXPECT_NE(dump.output.find("Installed program text"), std::string::npos) << dump.output;
}

// What a desktop makes of the installed files once its caches are updated,
// as the package's triggers do.
TEST_F(InstalledProgramTest, AFileManagerOpensFlatFilesWithTheViewer) {
    std::string share = installed("share");
    // Both caches are generated in the prefix before gio is asked, since it reads MIME types and
    // file associations from them.
    CommandOutput("update-mime-database '" + share + "/mime'");
    CommandOutput("update-desktop-database -q '" + share + "/applications'");
    EXPECT_EQ(CommandOutput("desktop-file-validate '" + share + "/applications/gtrx32.desktop' '" +
                            share + "/applications/gtxview.desktop'"),
              "");

    WriteFile(work.file("page.html"), "<html><body><p>Page</p></body></html>");
    ASSERT_EQ(run("gtrx32", {"--url", work.file("page.html"), "--dest", work.file("out.vff"),
                             "--seconds", "0", "--log", ""})
                  .status,
              0);
    // The same bytes under a name without an extension, so the type can only come from the
    // content.
    std::filesystem::copy_file(work.file("out.vff"), work.file("no-extension"));
    // Assignments put before each gio command: the installed bin comes first in PATH, share is
    // searched before the system's data, and the folders that do not exist keep the user's own
    // associations out.
    std::string desktop = "PATH='" + installed("bin") + ":/usr/bin:/bin' XDG_DATA_DIRS='" + share +
                          ":/usr/share' XDG_DATA_HOME=/nonexistent XDG_CONFIG_HOME=/nonexistent ";
    for (const char* file : {"out.vff", "no-extension"}) {
        EXPECT_TRUE(
            CommandOutput(desktop + "gio info -a standard::content-type '" + work.file(file) + "'")
                .ends_with("standard::content-type: application/x-varox-flat-file\n"))
            << file << " (by its name, else by its header)";
    }
    EXPECT_NE(CommandOutput(desktop + "gio mime application/x-varox-flat-file")
                  .find("Default application for “application/x-varox-flat-file”: gtxview.desktop"),
              std::string::npos);
}

// The windows' module comes from lib/gatherix, the help infobase that F1
// opens from share/gatherix.
TEST_F(InstalledProgramTest, OpensItsWindowsAndItsHelpWithoutTheBuild) {
    // Declared before program and so destroyed after it: the process is gone before its display
    // closes.
    XvfbDisplay display;
    // Without a stored address the e-mail dialog would open first.
    WriteStoredSettings(config.path(), "email=me@example.org\nlogfile=\n");
    std::vector<std::string> environment = display.clientEnvironment();
    environment.push_back("XDG_RUNTIME_DIR=" + work.path());
    Command hidden = WithoutBuildFolder(installed("bin/gtrx32"), {});
    GtrxProcess program(hidden.arguments, hidden.program, config.path(), "", environment);

    std::string main = display.waitForWindow("^Varox Gatherix$");
    ASSERT_FALSE(main.empty()) << program.output();
    display.key(main, "F1");
    std::string help = display.waitForWindow("^gtxhelp\\.nfo - gtxview$");
    EXPECT_FALSE(help.empty()) << program.output();

    display.key(main, "Escape");
    EXPECT_EQ(program.wait(60), 0) << program.output();
    // The viewer is a process of its own, so the exit status of gtrx32 does not tell whether the
    // help window has closed.
    EXPECT_TRUE(display.waitUntilGone("gtxview$")) << program.output();
}

// The viewer finds its SVG module in lib/gatherix.
TEST_F(InstalledProgramTest, DrawsSvgImagesWithoutTheBuild) {
    WriteFile(work.file("logo.svg"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"80\" height=\"40\">"
              "<rect width=\"80\" height=\"40\" fill=\"#0080ff\"/></svg>");
    WriteFile(work.file("page.html"),
              "<html><body><p><img src=\"logo.svg\"> Logo</p></body></html>");
    ASSERT_EQ(run("gtrx32", {"--url", work.file("page.html"), "--dest", work.file("out.vff"),
                             "--seconds", "0", "--log", ""})
                  .status,
              0);
    XvfbDisplay display;
    Command hidden = WithoutBuildFolder(installed("bin/gtxview"), {work.file("out.vff")});
    GtrxProcess viewer(hidden.arguments, hidden.program, config.path(), "",
                       display.clientEnvironment());
    std::string window = display.waitForWindow("^out.vff - gtxview$");
    ASSERT_FALSE(window.empty()) << viewer.output();
    // The rectangle fills the whole 80 by 40 image with #0080ff, so 3200 pixels of that colour are
    // expected.
    EXPECT_TRUE(display.waitForPixels(0x0080FF, 80 * 40)) << viewer.output();
    display.key(window, "ctrl+w");
    EXPECT_EQ(viewer.wait(60), 0) << viewer.output();
}

}  // namespace
}  // namespace gtrx::test
