/*
 * Tests dialogs without a screen: templates are opened on a headless backend, and the tests play
 * the person who clicks, types and presses keys. Input goes to a dialog, which turns it into
 * command messages for the dialog's procedure; the fixture's procedure records their ids in a
 * shared list. Modal dialogs block their caller, so a script registered under the template's id
 * acts while they run. The backend and the help key hook are global state, which the fixture sets
 * up and takes down around each test.
 */
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/headless_dialogs.h"

namespace platform {
namespace {

constexpr int kFirst = 10;
constexpr int kSecond = 11;
constexpr int kThird = 12;
constexpr int kOther = 13;
constexpr int kName = 20;

// clang-format off
const DialogTemplate& TestTemplate() {
    // The 7 is the id under which the modal scripts below are registered. A radio group runs from
    // one ControlGroupStart to the next, so the first three buttons form one group and kOther
    // begins another.
    static const DialogTemplate dialog{
        7,
        "Test",
        DialogCaption,
        10, 10, 100, 80,
        {
            {kFirst, ControlKind::RadioButton, "&First", 5, 5, 40, 10, ControlGroupStart},
            {kSecond, ControlKind::RadioButton, "&Second", 5, 15, 40, 10},
            {kThird, ControlKind::RadioButton, "&Third", 5, 25, 40, 10},
            {kOther, ControlKind::RadioButton, "&Other", 5, 35, 40, 10, ControlGroupStart},
            {kName, ControlKind::Edit, "", 5, 45, 60, 12},
            {kIdOk, ControlKind::DefaultPushButton, "OK", 5, 60, 40, 14},
            {kIdCancel, ControlKind::PushButton, "Cancel", 50, 60, 40, 14},
        }};
    return dialog;
}
// clang-format on

class DialogTest : public testing::Test {
  protected:
    // The hook decides whether F1 becomes a command. It outlives a test, so the destructor
    // switches it off again.
    DialogTest() { SetHelpKeyHook(true); }
    ~DialogTest() override { SetHelpKeyHook(false); }

    // A modeless dialog whose procedure records the commands it receives.
    HeadlessDialog& open() {
        // The procedure keeps a pointer to the fixture, and dialogs opened by one test share its
        // command list; a test that opens several clears the list in between.
        WindowHandle handle = CreateModelessDialog(
            TestTemplate(), 0, [this](Dialog&, uint32_t message, uintptr_t wParam, intptr_t) {
                if (message == kCommandMessage) {
                    commands.push_back(static_cast<int>(wParam));
                }
                return intptr_t{0};
            });
        return *HeadlessBackend::Find(handle);
    }

    // Must stand before the scope object, which refers to it and is destroyed first.
    HeadlessBackend backend;
    ScopedDialogBackend scoped{backend};
    std::vector<int> commands;
};

TEST_F(DialogTest, ARadioButtonClearsOnlyTheOthersOfItsGroup) {
    HeadlessDialog& dialog = open();
    // Checked first, in the other group, so that the later clicks have something they could
    // wrongly clear. Clicking kThird then has to clear kFirst alone.
    dialog.click(kOther);
    dialog.click(kFirst);
    dialog.click(kThird);
    EXPECT_FALSE(dialog.checked(kFirst));
    EXPECT_FALSE(dialog.checked(kSecond));
    EXPECT_TRUE(dialog.checked(kThird));
    EXPECT_TRUE(dialog.checked(kOther));
    EXPECT_EQ(commands, (std::vector<int>{kOther, kFirst, kThird}));
}

TEST_F(DialogTest, KeysBecomeCommands) {
    struct Case {
        Key key;
        bool ctrl;
        bool shift;
        bool hook;
        std::vector<int> commands;
    } cases[] = {
        {Key::F1, false, false, true, {kIdHelp}},
        {Key::F1, true, false, true, {}},
        {Key::F1, false, true, true, {}},
        {Key::F1, false, false, false, {}},
        {Key::Escape, false, false, true, {kIdCancel}},
        {Key::Return, false, false, true, {kIdOk}},
    };
    for (const Case& c : cases) {
        SetHelpKeyHook(c.hook);
        commands.clear();
        open().pressKey(c.key, c.ctrl, c.shift);
        EXPECT_EQ(commands, c.commands) << static_cast<int>(c.key) << c.ctrl << c.shift << c.hook;
    }
}

TEST_F(DialogTest, ReturnPressesTheFocusedButtonBeforeTheDefaultOne) {
    HeadlessDialog& dialog = open();
    // With no focus set, Return gives kIdOk in the test above; a focused push button takes
    // precedence over the default one.
    dialog.focus(kIdCancel);
    dialog.pressKey(Key::Return);
    EXPECT_EQ(commands, std::vector<int>{kIdCancel});
}

TEST_F(DialogTest, APersonCannotReachADisabledOrHiddenControl) {
    HeadlessDialog& dialog = open();
    // Two ways to be out of reach: the disabled field keeps its empty text, and the hidden button
    // sends no command.
    dialog.enable(kName, false);
    dialog.type(kName, "typed");
    dialog.showControl(kIdOk, false);
    dialog.click(kIdOk);
    EXPECT_EQ(dialog.text(kName), "");
    EXPECT_TRUE(commands.empty());
}

TEST_F(DialogTest, AProcedureMayDestroyItsOwnDialog) {
    WindowHandle handle = CreateModelessDialog(
        TestTemplate(), 0, [](Dialog& dialog, uint32_t message, uintptr_t, intptr_t) -> intptr_t {
            if (message == kCommandMessage) {
                dialog.end(0);
                // Uses the dialog after ending it. The object must stay valid until the procedure
                // returns, even though its handle no longer finds anything afterwards.
                dialog.setText(kName, "after");
            }
            return 0;
        });
    HeadlessBackend::Find(handle)->click(kIdOk);
    EXPECT_EQ(FindDialog(handle), nullptr);
    EXPECT_FALSE(IsWindowHandle(handle));
}

TEST_F(DialogTest, AModalDialogEndsWithTheValueItsProcedureGives) {
    // Registered beforehand, because RunModalDialog returns only once the dialog has ended. Escape
    // sends kIdCancel, and the procedure ends the dialog with ten times that value.
    backend.onModal(7, [](HeadlessDialog& dialog) {
        dialog.type(kName, "x");
        dialog.pressKey(Key::Escape);
    });
    intptr_t result = RunModalDialog(
        TestTemplate(), 0,
        [](Dialog& dialog, uint32_t message, uintptr_t wParam, intptr_t) -> intptr_t {
            if (message == kCommandMessage) {
                dialog.end(static_cast<intptr_t>(wParam) * 10);
            }
            return 0;
        });
    EXPECT_EQ(result, kIdCancel * 10);
    // A script that leaves its dialog open is a fault of the test.
    backend.onModal(7, [](HeadlessDialog&) {});
    // The second script does nothing, so the dialog would stay open for good; the backend throws
    // instead of hanging the test.
    EXPECT_THROW(RunModalDialog(TestTemplate(), 0,
                                [](Dialog&, uint32_t, uintptr_t, intptr_t) { return intptr_t{0}; }),
                 std::logic_error);
}

TEST_F(DialogTest, TheDefaultExtensionIsAddedToANameWithoutOne) {
    struct Case {
        const char* chosen;
        const char* result;
    } cases[] = {
        {"/tmp/report", "/tmp/report.vff"},
        {"/tmp/report.txt", "/tmp/report.txt"},
        {"/tmp/a.d/report", "/tmp/a.d/report.vff"},
    };
    for (const Case& c : cases) {
        backend.answerPicker({false, c.chosen});
        FilePickerRequest request;
        request.defaultExtension = "vff";
        EXPECT_EQ(ChooseFile(request), c.result);
    }
    // The answers given above are used up, one for each call, and a picker without an answer
    // counts as cancelled.
    EXPECT_EQ(ChooseFile(FilePickerRequest{}), std::nullopt);  // cancelled
}

}  // namespace
}  // namespace platform
