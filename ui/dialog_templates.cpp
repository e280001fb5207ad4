/*
 * Describes the program's dialogs as constant data: id, title, style flags, position and size,
 * then a table with one row for each control. A function builds its template on the first call and
 * hands out the same object from then on, so callers share it. A row gives id, kind, text, left,
 * top, width and height, then optional flags and an icon id. Code that runs a dialog reaches its
 * controls through these ids, so a row and its handler have to use the same constant.
 */
#include "ui/dialog_templates.h"

#include "ui/icons.h"

namespace gtrx {
namespace {

using platform::ControlKind;
using platform::kIdCancel;
using platform::kIdHelp;
using platform::kIdOk;
using platform::kNoId;

constexpr ControlKind PushButton = ControlKind::PushButton;
constexpr ControlKind DefaultPushButton = ControlKind::DefaultPushButton;
constexpr ControlKind RadioButton = ControlKind::RadioButton;
constexpr ControlKind CheckBox = ControlKind::CheckBox;
constexpr ControlKind Edit = ControlKind::Edit;
constexpr ControlKind Label = ControlKind::Label;
constexpr ControlKind GroupBox = ControlKind::GroupBox;
constexpr ControlKind BlackFrame = ControlKind::BlackFrame;
constexpr ControlKind GrayFrame = ControlKind::GrayFrame;
constexpr ControlKind Icon = ControlKind::Icon;

constexpr uint32_t Scrolls = platform::ControlAutoScroll;
constexpr uint32_t Disabled = platform::ControlDisabled;
// A Hidden or Disabled control still has its place in the layout; the code that runs the dialog
// has to show or enable it by id.
constexpr uint32_t Hidden = platform::ControlHidden;

constexpr uint32_t kDialogBox =
    platform::DialogCaption | platform::DialogSystemMenu | platform::DialogModalFrame;
// For the main and status windows, which can be minimized; the other captioned dialogs use
// kDialogBox, with a modal frame instead.
constexpr uint32_t kMinimizable =
    platform::DialogCaption | platform::DialogSystemMenu | platform::DialogMinimizeBox;

}  // namespace

// The tables keep one control to a line.
// clang-format off

const platform::DialogTemplate& MainWindowTemplate() {
    using namespace main_window;
    // The opening state has to agree with MainWindow::onInit, which ticks kUrlMode: the project
    // file field starts Disabled, and onInit itself disables the Browse button beside it, which
    // has no flag here. The "250" in the levels field is overwritten by onInit with
    // settings_.depth. Group box 105 has a bare number that differs from the ids in main_window.
    static const platform::DialogTemplate dialog{
        kMainWindowDialogId,
        "Varox Gatherix",
        kMinimizable,
        41, 39, 211, 242,
        {
            {kUrlMode, RadioButton, "Specify &URL", 19, 19, 83, 12, platform::ControlGroupStart},
            {kProjectMode, RadioButton, "Specify &Project File:", 19, 47, 92, 12},
            {kUrl, Edit, "", 30, 33, 163, 12, Scrolls},
            {kProjectFile, Edit, "", 30, 62, 108, 12, Scrolls | Disabled},
            {kProjectBrowse, PushButton, "&Browse...", 143, 61, 50, 14},
            {kNoId, Label, "Destination &Varox Flat File:", 19, 83, 87, 8},
            {kDestination, Edit, "", 19, 96, 119, 12, Scrolls},
            {kDestinationBrowse, PushButton, "B&rowse...", 143, 95, 50, 14},
            {kInlineImages, CheckBox, "Retrieve &Inline Images", 16, 140, 118, 12},
            {kFollowLinks, CheckBox, "Follow and Retrieve &Links", 16, 159, 100, 12},
            {kLevelsLabel, Label, "Levels &Deep:", 32, 177, 47, 8},
            {kLevels, Edit, "250", 81, 175, 26, 12},
            {kImageLinks, CheckBox, "Retrieve I&mage Links", 31, 192, 79, 12},
            {kAnyHost, CheckBox, "Connect to Any &Host", 31, 209, 81, 12},
            {kSetup, PushButton, "Se&tup...", 152, 131, 50, 14},
            {kAbout, PushButton, "&About...", 152, 149, 50, 14},
            {kUpdate, PushButton, "Update", 152, 178, 50, 14},
            {kStart, DefaultPushButton, "&Start", 152, 196, 50, 14},
            {kExit, PushButton, "&Exit", 152, 214, 50, 14},
            {105, GroupBox, "Origin", 8, 7, 194, 112},
            {kLevelsLabel, GroupBox, "Links and Images", 8, 126, 130, 102},
        }};
    return dialog;
}

// A notice without buttons: its one label has no id and nothing in it can be pressed to close it,
// so the code that shows it has to take it down. MainWindow::start calls DestroyShutdownNotice
// after each run.
const platform::DialogTemplate& ShutdownNoticeTemplate() {
    static const platform::DialogTemplate dialog{
        kShutdownNoticeDialogId,
        "Varox Gatherix",  // no caption shows it; the window manager's lists do
        platform::DialogModalFrame,
        63, 39, 169, 48,
        {
            {kNoId, Label, "Please wait while shutting down socket...", 14, 20, 144, 8},
        }};
    return dialog;
}

// The group boxes are listed last but enclose earlier rows. "Limits" reaches from 103 down to 103
// + 55 = 158 and holds the rows that end at 136 + 12 = 148; a row added there has to fit above 158
// or the box must grow.
const platform::DialogTemplate& SetupDialogTemplate() {
    using namespace setup_dialog;
    static const platform::DialogTemplate dialog{
        kSetupDialogId,
        "Setup",
        kDialogBox,
        54, 31, 251, 269,
        {
            {kNoId, Label, "&E-mail Address:", 15, 24, 59, 8},
            {kEmail, Edit, "", 74, 22, 158, 12, Scrolls},
            {kNoId, Label, "Se&conds to Wait Between Same Server Requests:", 15, 41, 167, 8},
            {kSeconds, Edit, "", 184, 39, 48, 12},
            {kNoId, Label, "Documents &Fetched at Once (Each Server Waits):", 15, 58, 167, 8},
            {kParallel, Edit, "", 184, 56, 48, 12},
            {kUnattended, CheckBox, "&Unattended Retrieval (No Prompts)", 15, 74, 175, 12},
            {kNoId, Label, "Maximum &Output File Size (in Kilobytes):", 15, 120, 133, 8},
            {kMaxOutputSize, Edit, "", 155, 118, 48, 12},
            {kNoId, Label, "&Maximum # of Documents to Retrieve:", 15, 137, 130, 9},
            {kMaxDocs, Edit, "", 155, 136, 48, 12},
            {kNoId, Label, "&Definition (.DEF) File:", 7, 169, 72, 8},
            {kDefFile, Edit, "", 85, 167, 100, 12, Scrolls},
            {kDefFileBrowse, PushButton, "&Browse...", 193, 166, 50, 14},
            {kNoId, Label, "&WWW Browser:", 6, 187, 65, 8},
            {kBrowser, Edit, "", 85, 185, 100, 12, Scrolls},
            {kBrowserBrowse, PushButton, "B&rowse...", 193, 184, 50, 14},
            {kNoId, Label, "Optional &Log File:", 6, 205, 76, 8},
            {kLogFile, Edit, "", 85, 203, 100, 12, Scrolls},
            {kLogFileBrowse, PushButton, "Brow&se...", 193, 202, 50, 14},
            {kNoId, Label, "&HTTP Proxy Host:Port:", 6, 224, 75, 8},
            {kHttpProxy, Edit, "", 85, 222, 158, 12, Scrolls},
            {kIdOk, DefaultPushButton, "OK", 14, 246, 50, 14},
            {kIdCancel, PushButton, "Cancel", 70, 246, 50, 14},
            {kIdHelp, PushButton, "Help", 126, 246, 50, 14},
            {kMore, PushButton, "Mo&re...", 182, 246, 50, 14},
            {131, GroupBox, "Limits", 6, 103, 237, 55},
            {14, GroupBox, "World-Wide-Web Ethics", 7, 9, 237, 84},
        }};
    // The four buttons stand 56 apart, 50 wide with a gap of 6. A fifth would start at 238 and end
    // at 288, past the dialog's width of 251.
    return dialog;
}

// The last label in "Links Followed" ends at 110 + 8 = 118, above the box's bottom edge at 9 + 114
// = 123. The cookies row starts at 136, so moving the box's edge affects everything below it.
const platform::DialogTemplate& MoreSetupDialogTemplate() {
    using namespace more_setup_dialog;
    static const platform::DialogTemplate dialog{
        kMoreSetupDialogId,
        "More Setup",
        kDialogBox,
        60, 40, 251, 212,
        {
            {kNoParent, CheckBox, "Stay &Below the Start URL's Directory", 15, 22, 200, 12},
            {kSitemap, CheckBox, "Also List the URLs of the &Sitemaps", 15, 36, 200, 12},
            {kNoId, Label, "&Include Only URLs Matching:", 15, 56, 110, 8},
            {kInclude, Edit, "", 15, 67, 221, 12, Scrolls},
            {kNoId, Label, "E&xclude URLs Matching:", 15, 84, 110, 8},
            {kExclude, Edit, "", 15, 95, 221, 12, Scrolls},
            {kNoId, Label, "(regular expressions, parted by blanks)", 15, 110, 221, 8},
            {kNoId, Label, "&Cookies File (cookies.txt):", 7, 136, 100, 8},
            {kCookies, Edit, "", 7, 147, 178, 12, Scrolls},
            {kCookiesBrowse, PushButton, "B&rowse...", 193, 146, 50, 14},
            {kNoId, Label, "&Header Lines (Name: value, parted by |):", 7, 165, 200, 8},
            {kHeaders, Edit, "", 7, 176, 236, 12, Scrolls},
            {kIdOk, DefaultPushButton, "OK", 34, 194, 50, 14},
            {kIdCancel, PushButton, "Cancel", 100, 194, 50, 14},
            {kIdHelp, PushButton, "Help", 166, 194, 50, 14},
            {kNoId, GroupBox, "Links Followed", 7, 9, 237, 114},
        }};
    return dialog;
}

// Nothing here is filled in at run time, so only the OK button has an id; RunAboutBox waits for it
// or for kIdCancel.
const platform::DialogTemplate& AboutBoxTemplate() {
    // The icon row has to write out its flags, here 0, because the icon id is the field after
    // them. The text column at 44 clears the icon's right edge at 12 + 21 = 33.
    static const platform::DialogTemplate dialog{
        kAboutDialogId,
        "About Varox Gatherix",
        kDialogBox,
        40, 40, 160, 84,
        {
            {kNoId, Icon, "", 12, 12, 21, 20, 0, kProgramIconId},
            {kNoId, Label, "Varox Gatherix", 44, 12, 104, 8},
            {kNoId, Label, "Version 1.0", 44, 24, 104, 8},
            {kNoId, Label, "For 3.1 Infobases", 44, 36, 104, 8},
            {kNoId, Label, "A polite gatherer of the Web", 44, 48, 104, 8},
            {kIdOk, DefaultPushButton, "OK", 55, 64, 50, 14},
        }};
    return dialog;
}

// The rows with ids are those a running retrieval can change. Their texts here are the state at
// the start: nothing retrieved or failed, and one URL left to go.
const platform::DialogTemplate& StatusWindowTemplate() {
    using namespace status_window;
    // Skip Current starts Disabled, and the progress bar and animation start Hidden. The hidden
    // controls sit in space the labels leave free: the bar begins at 94, past the failed count's
    // edge at 59 + 24 = 83, and the animation at 186, past the transfers count's edge at 170 + 14
    // = 184. Widening either count would run into them.
    static const platform::DialogTemplate dialog{
        kStatusDialogId,
        "Varox Retrieval Status",
        kMinimizable,
        137, 67, 226, 190,
        {
            {kCancel, DefaultPushButton, "&Cancel", 54, 167, 50, 14},
            {kSkipCurrent, PushButton, "&Skip Current", 122, 167, 50, 14, Disabled},
            {kNoId, Label, "Retrieved:", 16, 83, 39, 8},
            {kNoId, Label, "Left To Go:", 16, 111, 40, 8},
            {kRetrieved, Label, "0", 59, 83, 24, 8},
            {kNoId, Label, "Current URL:", 16, 22, 45, 8},
            {kLeftToGo, Label, "1", 59, 111, 24, 8},
            {kNoId, BlackFrame, "", 10, 77, 207, 80},
            {kTransferred, Label, "0 Bytes", 64, 37, 147, 8},
            {kNoId, Label, "Transferred:", 16, 37, 41, 8},
            {kNoId, BlackFrame, "", 10, 11, 207, 56},
            {kStatusText, Label, "Building list of URLs to retrieve....", 16, 52, 196, 8,
             platform::ControlSingleLine},
            {kCurrentUrl, Edit, "", 64, 20, 143, 12, Scrolls | platform::ControlRightAlign},
            {kNoId, Label, "Destination File Size:", 16, 139, 72, 8},
            {kDestinationSize, Label, "0K", 90, 139, 85, 8},
            {kNoId, Label, "Failed:", 16, 97, 39, 8},
            {kFailed, Label, "0", 59, 97, 24, 8},
            {kNoId, Label, "Inline Images:", 16, 125, 50, 8},
            {kInlineImages, Label, "0", 90, 125, 40, 8},
            {kNoId, Label, "Transfers:", 132, 125, 36, 8},
            {kTransfers, Label, "0", 170, 125, 14, 8},
            {kProgressBar, GrayFrame, "", 94, 97, 113, 12, Hidden},
            {kAnimation, Icon, "", 186, 127, 18, 20, Hidden, kStillIconId},
        }};
    return dialog;
}

// There is no Cancel button, yet RunEmailDialog also answers kIdCancel and treats it exactly like
// OK.
const platform::DialogTemplate& EmailDialogTemplate() {
    // The icon covers 109 to 130 across and 60 to 80 down, which overlaps the last text line at 16
    // to 183 and 63 to 71.
    static const platform::DialogTemplate dialog{
        kEmailDialogId,
        "E-mail Address",
        kDialogBox,
        44, 51, 200, 136,
        {
            {kNoId, GroupBox, "", 7, 13, 183, 69},
            {kNoId, Label, "To be courteous to other World-Wide-Web users,", 16, 24, 167, 8},
            {kNoId, Label, "please provide your e-mail address so that you can", 16, 37, 167, 8},
            {kNoId, Label, "be notified if use of this program causes problems", 16, 50, 167, 8},
            {kNoId, Label, "on other computer systems.", 16, 63, 167, 8},
            // After the text, so that it is drawn over the last line's box.
            {kNoId, Icon, "", 109, 60, 21, 20, 0, kEmailIconId},
            {kNoId, Label, "&E-mail Address:", 7, 92, 53, 8},
            {email_dialog::kEmail, Edit, "", 64, 90, 126, 12, Scrolls},
            {kIdOk, DefaultPushButton, "OK", 44, 113, 50, 14},
            {kIdHelp, PushButton, "Help", 106, 113, 50, 14},
        }};
    return dialog;
}

// Heading, counts, reason and destination are empty here and have to be set by id. The reason is
// 40 high and lacks ControlSingleLine, unlike the 8 high labels above it, which leaves room for a
// longer text.
const platform::DialogTemplate& RunSummaryTemplate() {
    using namespace run_summary;
    // Labels, destination and buttons share the right edge 240: 10 + 230, 56 + 184 and 168 + 72.
    // The buttons are 72 wide with gaps of 7, so a wider one would break that edge.
    static const platform::DialogTemplate dialog{
        kRunSummaryDialogId,
        "Retrieval Finished",
        kDialogBox,
        0, 0, 250, 132,
        {
            {kHeading, Label, "", 10, 10, 230, 8, platform::ControlSingleLine},
            {kCounts, Label, "", 10, 24, 230, 8, platform::ControlSingleLine},
            {kReason, Label, "", 10, 38, 230, 40},
            {kNoId, Label, "Destination:", 10, 86, 44, 8},
            {kDestination, Edit, "", 56, 84, 184, 12, Scrolls | platform::ControlRightAlign},
            {kOpen, PushButton, "&Open in gtxview", 10, 108, 72, 14},
            {kShowLog, PushButton, "Show &Log", 89, 108, 72, 14},
            {kClose, DefaultPushButton, "&Close", 168, 108, 72, 14},
        }};
    return dialog;
}

// clang-format on

}  // namespace gtrx
