/*
 * Runs the main window, in which the user sets up and starts retrievals. Messages go from run
 * through onMessage to onInit, which fills the controls from settings_, or to onCommand, which
 * acts on one control. Start and Update both lead to start: it checks the fields in order, copies
 * them into settings_, settles whether to resume or replace, and has retrieve carry out the run
 * while this window is hidden. settings_ keeps its values for the next run, except the update and
 * resume flags, which are cleared.
 */
#include "ui/main_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <memory>

#include "engine/retrieval_run.h"
#include "engine/run_cache_opening.h"
#include "engine/run_messages.h"
#include "engine/start_url.h"
#include "engine/trovel_network.h"
#include "engine/url_resolution.h"
#include "output/flat_file_output.h"
#include "ui/dialog_fields.h"
#include "ui/dialog_templates.h"
#include "ui/file_pickers.h"
#include "ui/help_link.h"
#include "ui/icons.h"
#include "ui/setup_dialog.h"

namespace gtrx {
namespace {

using namespace main_window;

// Open filter 3 is all files; save filter 1 is flat files.
constexpr int kAllFilesFilter = 3;
constexpr int kFlatFilesFilter = 1;

// The folder the flat file goes into ("." for a bare name).
std::string DestinationFolder(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // For example, "/tmp/a.vff" gives "/tmp". In "/a.vff" the slash is at 0, where the substring
    // would be empty, so the root is named outright.
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Returns the value given to dialog.end, which is 0 from the Exit case.
int MainWindow::run() {
    return static_cast<int>(platform::RunModalDialog(
        MainWindowTemplate(), 0,
        [this](platform::Dialog& dialog, uint32_t message, uintptr_t wParam, intptr_t) {
            return onMessage(dialog, message, wParam);
        }));
}

intptr_t MainWindow::onMessage(platform::Dialog& dialog, uint32_t message, uintptr_t wParam) {
    if (message == platform::kInitDialogMessage) {
        onInit(dialog);
    } else if (message == platform::kCommandMessage) {
        onCommand(dialog, static_cast<int>(wParam));
    }
    return 0;
}

void MainWindow::onInit(platform::Dialog& dialog) {
    platform::SetDialogClassIcon(kProgramIconId);
    dialog.setChecked(kFollowLinks, settings_.expansion != 0);
    dialog.setChecked(kImageLinks, settings_.image_links != 0);
    dialog.setChecked(kInlineImages, settings_.get_inline_images != 0);
    // The box and the setting are opposites: origin_host_only 0 means any host, so the box is
    // ticked. readLinkOptions inverts it again on the way back.
    dialog.setChecked(kAnyHost, settings_.origin_host_only == 0);
    dialog.setChecked(kUrlMode, true);
    dialog.setText(kLevels, std::to_string(settings_.depth));
    dialog.enable(kProjectBrowse, false);
    enableLinkOptions(dialog, settings_.expansion != 0);
    dialog.focus(kUrl);
    platform::CenterWindow(dialog);
}

void MainWindow::onCommand(platform::Dialog& dialog, int id) {
    switch (id) {
        case kUrlMode:
            chooseMode(dialog, dialog.checked(kUrlMode));
            dialog.focus(kUrl);
            break;
        case kProjectMode:
            // The project button's state is the reverse of urlMode, hence the negation. Reading
            // the button, not assuming it is set, keeps the fields in step with what is ticked.
            chooseMode(dialog, !dialog.checked(kProjectMode));
            dialog.focus(kProjectFile);
            break;
        case kFollowLinks: {
            bool follow = dialog.checked(kFollowLinks);
            enableLinkOptions(dialog, follow);
            if (!follow) {
                // Both options apply only to followed links, so their ticks are cleared as well as
                // disabled. Ticking the box again enables them but leaves them clear.
                dialog.setChecked(kImageLinks, false);
                dialog.setChecked(kAnyHost, false);
            }
            break;
        }
        case kInlineImages:
            // Image links depend on inline images, so clearing this box clears that one; ticking
            // it changes nothing else.
            if (!dialog.checked(kInlineImages)) {
                dialog.setChecked(kImageLinks, false);
            }
            break;
        case kProjectBrowse:
            if (auto path = BrowseOpenFile(IdHelpProjectFile, kAllFilesFilter, dialog.handle())) {
                dialog.setText(kProjectFile, *path);
            }
            break;
        case kDestinationBrowse:
            if (auto path =
                    BrowseSaveFile(IdHelpDestination, kFlatFilesFilter, "vff", dialog.handle())) {
                dialog.setText(kDestination, *path);
            }
            break;
        case kSetup:
            RunSetupDialog(settings_, frontEnd_, dialog.handle());
            break;
        case kAbout:
            RunAboutBox(dialog.handle());
            break;
        case platform::kIdHelp:
            ShowHelpTopic(IdHelpRetrieving);
            break;
        case kExit:
            dialog.end(0);
            break;
        case kStart:
            start(dialog, false);
            break;
        case kUpdate:
            start(dialog, true);
            break;
        default:
            break;
    }
}

void MainWindow::chooseMode(platform::Dialog& dialog, bool urlMode) {
    dialog.enable(kUrl, urlMode);
    dialog.enable(kProjectFile, !urlMode);
    dialog.enable(kProjectBrowse, !urlMode);
}

void MainWindow::enableLinkOptions(platform::Dialog& dialog, bool follow) {
    for (int id : {kImageLinks, kAnyHost, kLevels, kLevelsLabel}) {
        dialog.enable(id, follow);
    }
}

void MainWindow::start(platform::Dialog& dialog, bool update) {
    std::string projectFile;
    std::string url;
    bool exists = false;
    // The || stops at the first reader that fails, so later fields are not read. What earlier
    // readers stored stays: a bad level still leaves the new destination in settings_.
    if (!readOrigin(dialog, projectFile, url) || !readDestination(dialog, exists) ||
        !readLinkOptions(dialog)) {
        return;
    }
    settings_.get_inline_images = dialog.checked(kInlineImages) ? 1 : 0;
    if (chooseRun(dialog, projectFile, url, update, exists)) {
        // retrieve returns only when the run is over, and it catches Error and bad_alloc from the
        // run itself, so the window is brought back after those too.
        dialog.showWindow(false);
        frontEnd_.open(dialog.handle());
        retrieve(projectFile, url);
        frontEnd_.close();
        frontEnd_.DestroyShutdownNotice();
        dialog.showWindow(true);
    }
    settings_.update = settings_.resume = 0;  // one run's, never kept
}

// Settles the update and resume flags, and returns false only when the user declines to replace an
// existing file. An unfinished run is looked for first, and its question takes the place of the
// replace question: No still returns true, with resume 0. Otherwise Start on an existing file
// asks, while Update on the same file goes ahead.
bool MainWindow::chooseRun(platform::Dialog& dialog, const std::string& projectFile,
                           const std::string& url, bool update, bool exists) {
    settings_.update = update ? 1 : 0;
    settings_.resume = 0;
    if (HoldsUnfinishedRun(settings_, projectFile, url)) {
        // No starts it anew, which replaces the destination: asked once.
        settings_.resume = AskQuestion(frontEnd_, dialog.handle(), IdResumeQuestion,
                                       {settings_.destination}) == ButtonYes;
        return true;
    }
    if (exists && !update &&
        ShowMessage(frontEnd_, dialog.handle(), true, IdConfirmReplace, {settings_.destination}) !=
            ButtonYes) {
        dialog.selectAll(kDestination);
        dialog.focus(kDestination);
        return false;
    }
    return true;
}

// Fills projectFile or url, whichever the mode calls for, and leaves the other empty, as start
// passed it.
bool MainWindow::readOrigin(platform::Dialog& dialog, std::string& projectFile, std::string& url) {
    if (!dialog.checked(kUrlMode)) {
        projectFile = ReadField(dialog, kProjectFile);
        if (projectFile.empty()) {
            dialog.focus(kProjectFile);
            ShowMessage(frontEnd_, dialog.handle(), false, IdSpecifyProjectFile);
            return false;
        }
        return true;
    }
    url = ReadField(dialog, kUrl);
    if (url.empty()) {
        dialog.focus(kUrl);
        ShowMessage(frontEnd_, dialog.handle(), false, IdSpecifyUrl);
        return false;
    }
    // getenv gives null when HOME is not set, so an empty string is passed instead.
    const char* home = std::getenv("HOME");
    if (std::string completed = CompleteStartUrl(url, home ? home : ""); completed != url) {
        url = completed;
        dialog.setText(kUrl, url);
    }
    try {
        // The parsed entry is thrown away: parsing serves only as the check, and a bad URL shows
        // up as a thrown Error.
        UrlEntry entry;
        WithMemoryErrors([&] { ParseUrl(entry, 0, url); });
    } catch (const Error& error) {
        if (error.kind() == ErrorKind::InvalidUrl) {
            RejectField(frontEnd_, dialog, kUrl, IdInvalidUrl, {url});
        } else {
            RejectField(frontEnd_, dialog, kUrl, IdOutOfMemory);
        }
        return false;
    }
    return true;
}

bool MainWindow::readDestination(platform::Dialog& dialog, bool& exists) {
    std::string destination = ReadField(dialog, kDestination);
    if (destination.empty()) {
        dialog.focus(kDestination);
        ShowMessage(frontEnd_, dialog.handle(), false, IdSpecifyDestination);
        return false;
    }
    // The extension is added before the checks so that they, and the replace question later,
    // concern the completed name.
    std::string completed = destination;
    AddDefaultExtension(completed);
    if (completed != destination) {
        dialog.setText(kDestination, completed);
    }
    struct stat info;
    exists = stat(completed.c_str(), &info) == 0;
    // info is filled in only when stat succeeds, so exists has to be tested first.
    if (exists && S_ISDIR(info.st_mode)) {
        RejectField(frontEnd_, dialog, kDestination, IdIsDirectory, {completed});
        return false;
    }
    // The flat file is staged beside its destination: a run could write
    // nothing where the folder is missing or not writable, so say so first.
    if (std::string folder = DestinationFolder(completed);
        access(folder.c_str(), W_OK | X_OK) != 0) {
        std::string reason = completed + " (" + folder + ": " + std::strerror(errno) + ")";
        RejectField(frontEnd_, dialog, kDestination, IdCouldNotOpenFile, {reason});
        return false;
    }
    // Stored only after the checks have passed; a rejected name leaves the previous destination.
    settings_.destination = completed;
    return true;
}

// The level field is read only when links are followed; a bad level leaves
// the flags already stored.
bool MainWindow::readLinkOptions(platform::Dialog& dialog) {
    settings_.expansion = dialog.checked(kFollowLinks) ? 1 : 0;
    if (settings_.expansion == 0) {
        ApplyExpansionRule(settings_);
        return true;
    }
    settings_.image_links = dialog.checked(kImageLinks) ? 1 : 0;
    settings_.origin_host_only = dialog.checked(kAnyHost) ? 0 : 1;
    std::optional<uint64_t> depth = ParseUnsignedField(ReadField(dialog, kLevels));
    // The range is checked before the cast, because uint8_t would turn 300 into 44. A rejected
    // level is replaced in the field by the largest one allowed.
    if (!depth || *depth > kMaxDepth) {
        dialog.setText(kLevels, std::to_string(kMaxDepth));
        RejectField(frontEnd_, dialog, kLevels, IdMaxDepth);
        return false;
    }
    settings_.depth = static_cast<uint8_t>(*depth);
    return true;
}

void MainWindow::retrieve(const std::string& projectFile, const std::string& url) {
    // output and network are declared before the run that is created with them, so that they
    // outlast it.
    FlatFileOutput output;
    TrovelNetwork network(library_, frontEnd_);
    std::unique_ptr<RetrievalRun> run = CreateRun(frontEnd_, network, output);
    frontEnd_.setRun(run.get());
    try {
        if (InitRun(*run, settings_).ok()) {
            StartRun(*run, projectFile, url);
        }
    } catch (const Error& error) {
        // The run reports its own errors; one that escaped it unreported
        // (not through its log, which may be what failed) is shown here.
        if (std::string text = FormatErrorKind(error.kind(), error.name()); !text.empty()) {
            MessageBoxRequest box;
            box.text = text;
            frontEnd_.ShowMessageBox(box);
        }
    } catch (const std::bad_alloc&) {
        ShowMessage(frontEnd_, 0, false, IdOutOfMemory);
    }
    // The front end was given a plain pointer to the run, so it is cleared before DestroyRun; the
    // other order would leave it pointing at a destroyed object.
    frontEnd_.setRun(nullptr);
    DestroyRun(std::move(run));
}

void RunAboutBox(platform::WindowHandle owner) {
    platform::RunModalDialog(
        AboutBoxTemplate(), owner,
        [](platform::Dialog& dialog, uint32_t message, uintptr_t wParam, intptr_t) -> intptr_t {
            // Both ids end the box with kIdOk, since it holds nothing to cancel.
            if (message == platform::kCommandMessage &&
                (wParam == platform::kIdOk || wParam == platform::kIdCancel)) {
                dialog.end(platform::kIdOk);
            }
            return 0;
        });
}

}  // namespace gtrx
