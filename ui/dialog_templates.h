// The program's dialog templates and the ids of their controls.
#pragma once

#include "platform/dialog.h"

namespace gtrx {

// Dialog resource ids.
inline constexpr int kMainWindowDialogId = 1;
// Each dialog has a number of its own; 1 to 8 are taken, so the next free one is 9.
inline constexpr int kShutdownNoticeDialogId = 2;
inline constexpr int kSetupDialogId = 3;
inline constexpr int kAboutDialogId = 4;
inline constexpr int kStatusDialogId = 5;
inline constexpr int kEmailDialogId = 6;
inline constexpr int kRunSummaryDialogId = 7;
inline constexpr int kMoreSetupDialogId = 8;

namespace main_window {
// Control ids need to be unique only within one dialog, and the namespaces reuse them: 104 is
// kUrlMode here, kCurrentUrl in status_window and kCookies in more_setup_dialog. Names repeat too,
// such as kDestination in run_summary, so importing two of these namespaces into one scope can
// make a name ambiguous.
inline constexpr int kUrlMode = 104;
inline constexpr int kProjectMode = 106;
inline constexpr int kUrl = 102;
inline constexpr int kProjectFile = 111;
inline constexpr int kProjectBrowse = 108;
inline constexpr int kDestination = 109;
inline constexpr int kDestinationBrowse = 110;
inline constexpr int kInlineImages = 113;
inline constexpr int kFollowLinks = 103;
// The label "Levels Deep:"; the group box "Links and Images" shares its id.
inline constexpr int kLevelsLabel = 117;
inline constexpr int kLevels = 116;
inline constexpr int kImageLinks = 115;
inline constexpr int kAnyHost = 114;
inline constexpr int kSetup = 107;
inline constexpr int kAbout = 200;
inline constexpr int kStart = 112;
inline constexpr int kUpdate = 118;
// Exit shares the cancel id, so a kIdCancel command from any source reaches the same case in
// MainWindow::onCommand and ends the dialog with 0.
inline constexpr int kExit = platform::kIdCancel;
}  // namespace main_window

namespace setup_dialog {
// The setup template also gives 14 and 131 to its group boxes, so those two are not free for a new
// control.
inline constexpr int kEmail = 12;
inline constexpr int kSeconds = 13;
inline constexpr int kUnattended = 15;
inline constexpr int kMaxOutputSize = 129;
inline constexpr int kMaxDocs = 130;
inline constexpr int kDefFile = 10;
inline constexpr int kDefFileBrowse = 11;
inline constexpr int kBrowser = 120;
inline constexpr int kBrowserBrowse = 122;
inline constexpr int kLogFile = 121;
inline constexpr int kLogFileBrowse = 123;
inline constexpr int kHttpProxy = 124;
inline constexpr int kMore = 125;
inline constexpr int kParallel = 126;
}  // namespace setup_dialog

namespace more_setup_dialog {
inline constexpr int kNoParent = 101;
inline constexpr int kInclude = 102;
inline constexpr int kExclude = 103;
inline constexpr int kCookies = 104;
inline constexpr int kCookiesBrowse = 105;
inline constexpr int kHeaders = 106;
inline constexpr int kSitemap = 107;
}  // namespace more_setup_dialog

namespace email_dialog {
// Same name as setup_dialog::kEmail but another number, 101 against 12, so a handler must use the
// one for its own dialog.
inline constexpr int kEmail = 101;
}  // namespace email_dialog

namespace status_window {
inline constexpr int kCancel = platform::kIdCancel;
inline constexpr int kSkipCurrent = 105;
inline constexpr int kRetrieved = 203;
inline constexpr int kLeftToGo = 201;
inline constexpr int kTransferred = 131;
inline constexpr int kStatusText = 130;
inline constexpr int kCurrentUrl = 104;
inline constexpr int kDestinationSize = 132;
inline constexpr int kFailed = 110;
inline constexpr int kInlineImages = 116;
inline constexpr int kTransfers = 119;
inline constexpr int kProgressBar = 117;
// The id of the control that shows the icon; the pictures put into it have icon ids of their own,
// listed in icons.h.
inline constexpr int kAnimation = 118;
}  // namespace status_window

namespace run_summary {
inline constexpr int kHeading = 101;
inline constexpr int kCounts = 102;
inline constexpr int kReason = 103;
inline constexpr int kDestination = 104;
inline constexpr int kOpen = 105;
inline constexpr int kShowLog = 106;
inline constexpr int kClose = platform::kIdCancel;
}  // namespace run_summary

// Each function returns a reference to a static object that lasts until the program ends, so
// callers may keep it and never free it.
const platform::DialogTemplate& MainWindowTemplate();
const platform::DialogTemplate& ShutdownNoticeTemplate();
const platform::DialogTemplate& SetupDialogTemplate();
const platform::DialogTemplate& AboutBoxTemplate();
const platform::DialogTemplate& StatusWindowTemplate();
const platform::DialogTemplate& EmailDialogTemplate();
const platform::DialogTemplate& RunSummaryTemplate();
const platform::DialogTemplate& MoreSetupDialogTemplate();

}  // namespace gtrx
