/*
 * Shows the settings in a modal dialog and writes them back on OK. The numbers go from text
 * through a range check into the shared JobSettings one after the other, and the plain text fields
 * follow once no check is left to fail. There is no working copy, so the order of the steps in
 * store decides what is kept when a field is refused. More Setup works on the same object from
 * inside this dialog.
 */
#include "ui/setup_dialog.h"

#include "engine/run_messages.h"
#include "ui/dialog_fields.h"
#include "ui/dialog_templates.h"
#include "ui/file_pickers.h"
#include "ui/help_link.h"
#include "ui/more_setup_dialog.h"

namespace gtrx {
namespace {

using namespace setup_dialog;

// Open filter 2 is programs, 3 all files; save filter 3 is definition
// files, 4 log files.
constexpr int kProgramsFilter = 2;
constexpr int kDefinitionFilesFilter = 3;
constexpr int kLogFilesFilter = 4;

class SetupDialog {
  public:
    SetupDialog(JobSettings& settings, FrontEnd& frontEnd)
        : settings_(settings), frontEnd_(frontEnd) {}

    intptr_t onMessage(platform::Dialog& dialog, uint32_t message, uintptr_t wParam) {
        if (message == platform::kInitDialogMessage) {
            show(dialog);
        } else if (message == platform::kCommandMessage) {
            onCommand(dialog, static_cast<int>(wParam));
        }
        return 0;
    }

  private:
    void show(platform::Dialog& dialog) {
        dialog.setText(kEmail, settings_.email);
        dialog.setText(kSeconds, std::to_string(settings_.seconds));
        dialog.setText(kParallel, std::to_string(settings_.parallel));
        dialog.setText(kMaxOutputSize, std::to_string(settings_.max_output_size));
        dialog.setText(kMaxDocs, std::to_string(settings_.max_docs));
        dialog.setText(kDefFile, settings_.deffile);
        dialog.setText(kLogFile, settings_.logfile);
        dialog.setText(kBrowser, settings_.browser);
        dialog.setText(kHttpProxy, settings_.http_proxy);
        // The box has the opposite sense of the setting: attend 0 shows as checked, and store
        // turns it back the same way.
        dialog.setChecked(kUnattended, settings_.attend == 0);
        // With the whole address selected, typing replaces it, which suits a placeholder still
        // standing there.
        dialog.selectAll(kEmail);
        dialog.focus(kEmail);
    }

    void onCommand(platform::Dialog& dialog, int id) {
        switch (id) {
            case platform::kIdOk:
                // A refusal keeps the dialog open so that the field can be corrected and OK
                // pressed again.
                if (store(dialog)) {
                    dialog.end(platform::kIdOk);
                }
                break;
            case platform::kIdCancel:
                dialog.end(platform::kIdCancel);
                break;
            case platform::kIdHelp:
                ShowHelpTopic(IdHelpSettingUp);
                break;
            case kDefFileBrowse:
                putPath(dialog, kDefFile,
                        BrowseSaveFile(IdHelpDefinitionFile, kDefinitionFilesFilter, "def",
                                       dialog.handle()));
                break;
            case kBrowserBrowse:
                putPath(dialog, kBrowser,
                        BrowseOpenFile(IdHelpBrowser, kProgramsFilter, dialog.handle()));
                break;
            case kMore:
                // Gets the settings themselves, so what its OK stores stays even if this dialog is
                // then cancelled. None of its fields appear here, so nothing needs to be shown
                // again.
                RunMoreSetupDialog(settings_, frontEnd_, dialog.handle());
                break;
            case kLogFileBrowse:
                putPath(dialog, kLogFile,
                        BrowseSaveFile(IdHelpLogFile, kLogFilesFilter, "log", dialog.handle()));
                break;
            default:
                break;
        }
    }

    // Fills the field only; the setting changes when OK stores it. When the picker gives no path,
    // the text already in the field stays.
    static void putPath(platform::Dialog& dialog, int id, const std::optional<std::string>& path) {
        if (path) {
            dialog.setText(id, *path);
        }
    }

    // Checks and stores the fields in order; false when one was refused.
    bool store(platform::Dialog& dialog) {
        std::optional<uint64_t> seconds = ParseUnsignedField(ReadField(dialog, kSeconds));
        // The comparison is made on the 64-bit value, before the cast below. Otherwise 4294967297
        // would wrap to 1 in 32 bits and pass. Zero is let through here, unlike in the other
        // number fields.
        if (!seconds || *seconds > kMaxSeconds) {
            RejectField(frontEnd_, dialog, kSeconds, IdSecondsRange);
            return false;
        }
        // Yes accepts the advice: the minimum is put into the field and the dialog stays open, so
        // the next OK stores it. With any other answer the short pause is kept as typed.
        if (*seconds < kMinSavedSeconds &&
            ShowMessage(frontEnd_, dialog.handle(), true, IdUnethicalSeconds) == ButtonYes) {
            dialog.setText(kSeconds, std::to_string(kMinSavedSeconds));
            dialog.selectAll(kSeconds);
            dialog.focus(kSeconds);
            return false;
        }
        settings_.seconds = static_cast<uint32_t>(*seconds);
        std::optional<uint64_t> parallel = ParseUnsignedField(ReadField(dialog, kParallel));
        if (!parallel || *parallel == 0 || *parallel > kMaxParallel) {
            RejectField(frontEnd_, dialog, kParallel, IdParallelRange);
            return false;
        }
        settings_.parallel = static_cast<uint32_t>(*parallel);
        // Stored as soon as the parallel count has passed, so it stays changed even if one of the
        // two limits below is refused.
        settings_.attend = dialog.checked(kUnattended) ? 0 : 1;

        std::optional<uint64_t> maxOutput = ParseUnsignedField(ReadField(dialog, kMaxOutputSize));
        // Zero is refused, so it cannot serve as "no limit". The upper bound is the one that caps
        // the size the run summary suggests.
        if (!maxOutput || *maxOutput == 0 || *maxOutput > kMaxOutputSizeKB) {
            RejectField(frontEnd_, dialog, kMaxOutputSize, IdMaxSizeRange);
            return false;
        }
        settings_.max_output_size = static_cast<uint32_t>(*maxOutput);

        std::optional<uint64_t> maxDocs = ParseUnsignedField(ReadField(dialog, kMaxDocs));
        // The same upper bound is quoted by the run summary when it advises raising this field.
        if (!maxDocs || *maxDocs == 0 || *maxDocs > kMaxDocsLimit) {
            RejectField(frontEnd_, dialog, kMaxDocs, IdNumberRange);
            return false;
        }
        settings_.max_docs = static_cast<uint32_t>(*maxDocs);

        // Nothing from here on can refuse, so these texts are stored together, whatever they hold.
        settings_.deffile = ReadField(dialog, kDefFile);
        settings_.logfile = ReadField(dialog, kLogFile);
        settings_.browser = ReadField(dialog, kBrowser);
        settings_.http_proxy = ReadField(dialog, kHttpProxy);
        std::string email = ReadField(dialog, kEmail);
        // An emptied field goes back to the placeholder, the value RunInteractive tests for when
        // it decides whether to ask for an address.
        settings_.email = email.empty() ? PlaceholderEmail : email;
        return true;
    }

    JobSettings& settings_;
    FrontEnd& frontEnd_;
};

}  // namespace

// setup is held by reference in the callback and must stay alive until the modal call returns.
void RunSetupDialog(JobSettings& settings, FrontEnd& frontEnd, platform::WindowHandle owner) {
    SetupDialog setup(settings, frontEnd);
    platform::RunModalDialog(
        SetupDialogTemplate(), owner,
        [&setup](platform::Dialog& dialog, uint32_t message, uintptr_t wParam, intptr_t) {
            return setup.onMessage(dialog, message, wParam);
        });
}

}  // namespace gtrx
