/*
 * Asks for the user's e-mail address in a modal dialog and writes it to the settings. One handler
 * serves the start-up message, Help and the attempts to leave. An accepted address ends the
 * dialog; a rejected one leaves it open and settings.email as it was.
 */
#include "ui/email_dialog.h"

#include "ui/dialog_fields.h"
#include "ui/dialog_templates.h"
#include "ui/help_link.h"

namespace gtrx {
namespace {

constexpr size_t kEmailLimit = 255;

}  // namespace

void RunEmailDialog(JobSettings& settings, FrontEnd& frontEnd) {
    using email_dialog::kEmail;
    // The handler may capture by reference because the dialog is modal and ends before this
    // function returns.
    platform::RunModalDialog(
        EmailDialogTemplate(), 0,
        [&](platform::Dialog& dialog, uint32_t message, uintptr_t wParam, intptr_t) -> intptr_t {
            if (message == platform::kInitDialogMessage) {
                // The placeholder stands for no address: a hint, not a text to keep.
                if (settings.email == PlaceholderEmail) {
                    dialog.setHint(kEmail, PlaceholderEmail);
                } else {
                    dialog.setText(kEmail, settings.email);
                }
                dialog.selectAll(kEmail);
                dialog.focus(kEmail);
                platform::CenterWindow(dialog);
            } else if (message == platform::kCommandMessage && wParam == platform::kIdHelp) {
                ShowHelpTopic(IdHelpEmail);
            } else if (message == platform::kCommandMessage &&
                       (wParam == platform::kIdOk || wParam == platform::kIdCancel)) {
                // OK and cancel share this path, so leaving without an address is refused as well;
                // typing the placeholder counts as giving none.
                std::string email = ReadField(dialog, kEmail, kEmailLimit);
                if (email.empty() || email == PlaceholderEmail) {
                    RejectField(frontEnd, dialog, kEmail, IdEnterEmail);
                } else {
                    settings.email = email;
                    dialog.end(platform::kIdOk);
                }
            }
            return 0;
        });
}

}  // namespace gtrx
