#include "ui/setup_dialog.h"

#include <gtest/gtest.h>

#include "tests/ui/windows_fixture.h"
#include "ui/dialog_templates.h"
#include "ui/email_dialog.h"

namespace gtrx {
namespace {

using namespace setup_dialog;
using platform::HeadlessDialog;
using platform::Key;

constexpr char kUnethical[] = "\"Seconds between server requests\" contains a";

class SetupDialogTest : public test::WindowsTest {
  protected:
    // Replaces the 0 seconds set by the base constructor, which has already run.
    SetupDialogTest() {
        settings.seconds = 30;
        settings.max_output_size = 500;
        settings.max_docs = 50;
        settings.attend = 1;
    }

    // Opens the dialog and lets script act in it; the dialog must end.
    void run(const std::function<void(HeadlessDialog&)>& script) {
        // Registered before the dialog opens, because the call below returns only after the dialog
        // has ended.
        backend.onModal(kSetupDialogId, script);
        RunSetupDialog(settings, frontEnd, 0);
    }
};

TEST_F(SetupDialogTest, OpensWithTheSettings) {
    settings.attend = 0;
    settings.http_proxy = "proxy:8080";
    run([](HeadlessDialog& setup) {
        EXPECT_EQ(setup.text(kEmail), "tester@example.org");
        EXPECT_EQ(setup.text(kSeconds), "30");
        EXPECT_EQ(setup.text(kMaxOutputSize), "500");
        EXPECT_EQ(setup.text(kMaxDocs), "50");
        EXPECT_EQ(setup.text(kHttpProxy), "proxy:8080");
        EXPECT_TRUE(setup.checked(kUnattended));
        setup.click(platform::kIdCancel);
    });
}

// OK checks the fields in order and stores each one that passed before a
// later one fails.
TEST_F(SetupDialogTest, OkChecksInOrderAndStoresWhatPassed) {
    // One row is one press of OK. With 20, 2000001 and 60 the first field passes and is stored as
    // 20, the second is refused and the third is not reached, so 500 and 50 remain. With 5 seconds
    // a question comes first: Yes refuses the field and stores nothing, No keeps the 5 and goes
    // on.
    struct Case {
        const char* seconds;
        const char* maxOutput;
        const char* maxDocs;
        int answerTo84;                           // 0: not asked
        std::string message;                      // the start of the refusal, empty when OK closes
        int field;                                // the field refused
        uint32_t seconds_, maxOutput_, maxDocs_;  // the settings afterwards
    } cases[] = {
        {"20", "2000000", "65535", 0, "", 0, 20, 2000000, 65535},
        {"5", "600", "60", platform::ButtonYes, kUnethical, kSeconds, 30, 500, 50},
        {"5", "600", "60", platform::ButtonNo, "", 0, 5, 600, 60},
        {"0", "600", "60", platform::ButtonNo, "", 0, 0, 600, 60},
        {"70000", "600", "60", 0, "Must be a number between 0 and 65535", kSeconds, 30, 500, 50},
        {"soon", "600", "60", 0, "Must be a number between 0 and 65535", kSeconds, 30, 500, 50},
        {"20", "2000001", "60", 0, "Maximum size must be in range", kMaxOutputSize, 20, 500, 50},
        {"20", "0", "60", 0, "Maximum size must be in range", kMaxOutputSize, 20, 500, 50},
        {"20", "12k", "60", 0, "Maximum size must be in range", kMaxOutputSize, 20, 500, 50},
        {"20", "", "60", 0, "Maximum size must be in range", kMaxOutputSize, 20, 500, 50},
        {"20", "600", "0", 0, "Number must be in the range [1...65535]", kMaxDocs, 20, 600, 50},
        {"20", "600", "65536", 0, "Number must be in the range [1...65535]", kMaxDocs, 20, 600, 50},
    };
    for (const Case& c : cases) {
        // The settings carry over from the previous row, so the starting values are put back.
        settings.seconds = 30;
        settings.max_output_size = 500;
        settings.max_docs = 50;
        // Boxes pile up over the loop; the count tells whether this row added one.
        size_t boxesBefore = backend.boxes().size();
        if (c.answerTo84) {
            backend.answerBoxes({c.answerTo84});
        }
        run([&](HeadlessDialog& setup) {
            setup.type(kSeconds, c.seconds);
            setup.type(kMaxOutputSize, c.maxOutput);
            setup.type(kMaxDocs, c.maxDocs);
            setup.click(platform::kIdOk);
            std::string shown =
                backend.boxes().size() > boxesBefore ? backend.boxes().back().text : std::string();
            if (c.message.empty()) {
                EXPECT_TRUE(setup.ended()) << c.seconds << " " << shown;
                // Leaves only the script; the settings checks after run() still apply to this row.
                return;
            }
            EXPECT_FALSE(setup.ended()) << c.seconds << c.maxOutput << c.maxDocs;
            EXPECT_TRUE(shown.starts_with(c.message)) << shown;
            EXPECT_EQ(setup.focused(), c.field);
            // A refused text is selected whole, ready to be overtyped. The row with an empty
            // maxOutput has nothing to select, so there the expected value is false.
            EXPECT_EQ(setup.allSelected(c.field), !setup.text(c.field).empty());
            if (c.answerTo84 == platform::ButtonYes) {
                // Yes replaces the typed 5 with 15 in the field, while settings.seconds is still
                // 30.
                EXPECT_EQ(setup.text(kSeconds), "15");
            }
            setup.click(platform::kIdCancel);  // keeps what OK stored
        });
        EXPECT_EQ(settings.seconds, c.seconds_) << c.seconds << c.maxOutput << c.maxDocs;
        EXPECT_EQ(settings.max_output_size, c.maxOutput_) << c.seconds << c.maxOutput << c.maxDocs;
        EXPECT_EQ(settings.max_docs, c.maxDocs_) << c.seconds << c.maxOutput << c.maxDocs;
    }
}

TEST_F(SetupDialogTest, OkStoresTheTextsAndAnEmptyAddressAsNoneGiven) {
    // attend starts at 1, so the single click ticks kUnattended and attend becomes 0. Return does
    // the work of OK. An empty e-mail is stored as PlaceholderEmail, but an empty log file name
    // stays empty.
    run([](HeadlessDialog& setup) {
        setup.type(kEmail, "");
        setup.click(kUnattended);
        setup.type(kDefFile, "/d/default.def");
        setup.type(kLogFile, "");
        setup.type(kBrowser, "/usr/bin/lynx");
        setup.type(kHttpProxy, "proxy:3128");
        setup.pressKey(Key::Return);
    });
    EXPECT_EQ(settings.email, PlaceholderEmail);
    EXPECT_EQ(settings.attend, 0u);
    EXPECT_EQ(settings.deffile, "/d/default.def");
    EXPECT_EQ(settings.logfile, "");
    EXPECT_EQ(settings.browser, "/usr/bin/lynx");
    EXPECT_EQ(settings.http_proxy, "proxy:3128");
}

TEST_F(SetupDialogTest, EachBrowseButtonHasItsPickerAndHelpTopic) {
    struct Case {
        int button;
        int field;
        bool save;
        int filterIndex;
        const char* extension;
        int helpTopic;
        std::string chosen;
        std::string shown;
    } cases[] = {
        {kDefFileBrowse, kDefFile, true, 3, "def", 66, "/d/site", "/d/site.def"},
        {kBrowserBrowse, kBrowser, false, 2, "", 69, "/usr/bin/lynx", "/usr/bin/lynx"},
        {kLogFileBrowse, kLogFile, true, 4, "log", 70, "/d/run", "/d/run.log"},
    };
    for (const Case& c : cases) {
        test::ShownHelpTopics().clear();
        backend.answerPicker({true, c.chosen});
        run([&](HeadlessDialog& setup) {
            setup.click(c.button);
            // The default extension is added to a name without one: /d/site becomes /d/site.def.
            // The browser row has an empty extension, and its path comes back unchanged.
            EXPECT_EQ(setup.text(c.field), c.shown);
            setup.pressKey(Key::F1);
            setup.click(platform::kIdCancel);
        });
        const platform::FilePickerRequest& picker = backend.pickers().back();
        EXPECT_EQ(picker.save, c.save) << c.button;
        EXPECT_EQ(picker.filterIndex, c.filterIndex) << c.button;
        EXPECT_EQ(picker.defaultExtension, c.extension) << c.button;
        // Two topics in this order, the button's own and then 65; for kDefFileBrowse that is 66,
        // 65.
        EXPECT_EQ(test::ShownHelpTopics(), (std::vector<int>{c.helpTopic, 65})) << c.button;
    }
}

TEST_F(SetupDialogTest, TheEmailDialogCannotBeLeftWithoutAnAddress) {
    settings.email = PlaceholderEmail;
    backend.onModal(kEmailDialogId, [&](HeadlessDialog& dialog) {
        // The placeholder is shown as a hint; typed, it is refused all the same.
        EXPECT_EQ(dialog.text(email_dialog::kEmail), "");
        EXPECT_EQ(dialog.hint(email_dialog::kEmail), PlaceholderEmail);
        dialog.pressKey(Key::Escape);
        EXPECT_FALSE(dialog.ended());
        dialog.type(email_dialog::kEmail, PlaceholderEmail);
        dialog.pressKey(Key::Escape);
        dialog.type(email_dialog::kEmail, "");
        dialog.click(platform::kIdOk);
        EXPECT_FALSE(dialog.ended());
        EXPECT_EQ(dialog.focused(), email_dialog::kEmail);
        dialog.click(platform::kIdHelp);
        dialog.type(email_dialog::kEmail, "A. Person");
        dialog.pressKey(Key::Escape);
    });
    RunEmailDialog(settings, frontEnd);
    EXPECT_EQ(settings.email, "A. Person");
    std::string ask =
        "Please enter your e-mail address.  If you do not have\nan e-mail address, "
        "please enter your name.";
    EXPECT_EQ(boxTexts(), std::vector<std::string>(3, ask));
    EXPECT_EQ(test::ShownHelpTopics(), std::vector<int>{71});
}

}  // namespace
}  // namespace gtrx
