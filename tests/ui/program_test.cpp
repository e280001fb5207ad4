#include "ui/program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/job_settings.h"
#include "platform/headless_dialogs.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/recording_help_link.h"
#include "ui/dialog_templates.h"

namespace gtrx {
namespace {

namespace fs = std::filesystem;
using platform::HeadlessDialog;
using platform::Key;

class ProgramTest : public testing::Test {
  protected:
    ProgramTest() {
        // Defaults that let a start succeed; a test changes only what it is about.
        services.libraryCandidates = {GTRX_BIN_DIR "/libtrovel32.so"};
        services.startSockets = [] { return std::optional(platform::SocketsVersion{2, 2}); };
        services.configDirectory = dir.path();
        // The list of shown topics is shared by the tests in a process, so it may still hold an
        // earlier test's.
        test::ShownHelpTopics().clear();
    }

    std::string storePath() const { return dir.file("Varox/WWWGatherix.conf"); }
    void storeSettings(const std::string& lines) {
        fs::create_directories(dir.file("Varox"));
        test::WriteFile(storePath(), lines);
    }
    void exitMainWindow() {
        backend.onModal(kMainWindowDialogId,
                        [](HeadlessDialog& window) { window.pressKey(Key::Escape); });
    }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const platform::MessageBoxRequest& box : backend.boxes()) {
            texts.push_back(box.text);
        }
        return texts;
    }

    test::TempDir dir;
    ProgramServices services;
    platform::HeadlessBackend backend;
    // Declared after backend, so it is destroyed first, while the backend it was given still
    // exists.
    platform::ScopedDialogBackend scoped{backend};
};

// Each failure shows its one message, never a window, and saves nothing.
TEST_F(ProgramTest, AStartUpFailureShowsItsMessageAndExitsWithOne) {
    // arrange breaks one service of a working set. The platform library exists but lacks the
    // wanted entry points, and gives the same message as a missing file.
    struct Case {
        const char* situation;
        std::function<void(ProgramServices&)> arrange;
        std::string message;
    } cases[] = {
        {"library missing",
         [](ProgramServices& s) { s.libraryCandidates = {"/nonexistent/libtrovel32.so"}; },
         "Could not load trovel32.dll."},
        {"entry point missing",
         [](ProgramServices& s) { s.libraryCandidates = {GTRX_BIN_DIR "/libgtrx_platform.so"}; },
         "Could not load trovel32.dll."},
        {"sockets do not start",
         [](ProgramServices& s) { s.startSockets = [] { return std::nullopt; }; },
         "Winsock DLL could not be found and loaded"},
        {"sockets too old",
         [](ProgramServices& s) {
             s.startSockets = [] { return std::optional(platform::SocketsVersion{1, 0}); };
         },
         "Version 1.0 of Winsock not supported.  1.1 is required."},
    };
    for (const Case& c : cases) {
        // A backend for each case keeps its count of boxes at one; the copied services keep one
        // case's change from reaching the next.
        platform::HeadlessBackend caseBackend;
        platform::ScopedDialogBackend caseScoped(caseBackend);
        ProgramServices caseServices = services;
        c.arrange(caseServices);
        EXPECT_EQ(RunWindowedProgram(caseServices), 1) << c.situation;
        ASSERT_EQ(caseBackend.boxes().size(), 1u) << c.situation;
        EXPECT_EQ(caseBackend.boxes()[0].text, c.message);
        EXPECT_EQ(caseBackend.boxes()[0].icon, platform::MessageIcon::Stop);
        EXPECT_TRUE(caseBackend.dialogsOpened().empty()) << c.situation;
        EXPECT_FALSE(fs::exists(storePath())) << c.situation;
    }
}

TEST_F(ProgramTest, AFirstStartAsksForTheAddressBeforeTheMainWindowAndSavesItAtExit) {
    backend.onModal(kEmailDialogId, [](HeadlessDialog& dialog) {
        // The placeholder is a hint: Return on the field as it opens is refused.
        EXPECT_EQ(dialog.text(email_dialog::kEmail), "");
        EXPECT_EQ(dialog.hint(email_dialog::kEmail), PlaceholderEmail);
        dialog.pressKey(Key::Return);
        dialog.pressKey(Key::F1);
        dialog.type(email_dialog::kEmail, "me@example.org");
        dialog.pressKey(Key::Return);
    });
    exitMainWindow();
    EXPECT_EQ(RunWindowedProgram(services), 0);
    EXPECT_EQ(backend.dialogsOpened(), (std::vector<int>{kEmailDialogId, kMainWindowDialogId}));
    EXPECT_EQ(test::ShownHelpTopics(), std::vector<int>{71});
    EXPECT_NE(test::ReadFile(storePath()).find("email=me@example.org\n"), std::string::npos);
}

TEST_F(ProgramTest, AStoredAddressEvenAnEmptyOneAsksNothing) {
    // The empty email entry counts as an answer already given, unlike a missing one; 5 seconds
    // lies below the least stored pause of 15.
    storeSettings("email=\nseconds=5\n");
    exitMainWindow();
    EXPECT_EQ(RunWindowedProgram(services), 0);
    EXPECT_EQ(backend.dialogsOpened(), std::vector<int>{kMainWindowDialogId});
    // Saved at exit, with the short pause raised to the least that is stored.
    std::string stored = test::ReadFile(storePath());
    EXPECT_NE(stored.find("seconds=15\n"), std::string::npos) << stored;
    // An empty address is not written back.
    EXPECT_EQ(stored.find("email="), std::string::npos) << stored;
}

// A store that cannot be read leaves the defaults; one that cannot be
// written is reported once the main window has gone.
TEST_F(ProgramTest, SettingsThatCannotBeSavedGiveMessage26AndExitOne) {
    fs::create_directories(storePath());  // a directory where the file belongs
    backend.onModal(kEmailDialogId, [](HeadlessDialog& dialog) {
        dialog.type(email_dialog::kEmail, "me@example.org");
        dialog.pressKey(Key::Return);
    });
    exitMainWindow();
    EXPECT_EQ(RunWindowedProgram(services), 1);
    EXPECT_EQ(backend.dialogsOpened(), (std::vector<int>{kEmailDialogId, kMainWindowDialogId}));
    // Just one box: the failed read at the start says nothing.
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Had problems saving setup options."});
}

}  // namespace
}  // namespace gtrx
