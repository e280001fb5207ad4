/*
 * Connects dialog objects, window handles and the drawing backend. Opening a dialog asks the
 * backend for the object, attaches it to a handle whose messages go to the dialog procedure, sends
 * kInitDialogMessage, and shows it only if that message did not already end it. The registry owns
 * each open dialog, and every way of closing leads to its destroy(). The registry also keeps the
 * installed backend, the icons and the help key setting.
 */
#include "platform/dialog.h"

#include <map>

#include "platform/headless_dialogs.h"

namespace platform {

// The open dialogs by handle, and the hand-over of handles to them.
class DialogRegistry {
  public:
    static DialogRegistry& Get() {
        static DialogRegistry registry;
        return registry;
    }

    // Gives dialog its handle, whose procedure calls procedure with it for as
    // long as the dialog is open.
    WindowHandle attach(std::shared_ptr<Dialog> dialog, DialogProcedure procedure, bool modal) {
        // The window procedure holds only a weak reference, so the registry decides how long the
        // dialog lives. A message that arrives after that gets 0.
        std::weak_ptr<Dialog> weak = dialog;
        WindowHandle handle = CreateWindowHandle(
            [weak, procedure = std::move(procedure)](WindowHandle, uint32_t message,
                                                     uintptr_t wParam, intptr_t lParam) {
                // Held for the call: the procedure may destroy its own dialog.
                std::shared_ptr<Dialog> open = weak.lock();
                return open ? procedure(*open, message, wParam, lParam) : 0;
            });
        dialog->handle_ = handle;
        dialog->modal_ = modal;
        dialogs_[handle] = std::move(dialog);
        return handle;
    }

    Dialog* find(WindowHandle handle) const {
        auto found = dialogs_.find(handle);
        return found == dialogs_.end() ? nullptr : found->second.get();
    }

    void destroy(WindowHandle handle) {
        auto found = dialogs_.find(handle);
        // An unknown handle is ignored, so destroying twice is harmless. RunModalDialog relies on
        // this when the procedure has already destroyed its dialog.
        if (found == dialogs_.end()) {
            return;
        }
        // The local reference keeps the object alive until destroyWindow() returns. Erasing the
        // entry first means that calls made from there no longer find the dialog.
        std::shared_ptr<Dialog> dialog = std::move(found->second);
        dialogs_.erase(found);
        DestroyWindowHandle(handle);
        dialog->ended_ = true;
        dialog->destroyWindow();
    }

    static void end(Dialog& dialog, intptr_t result) {
        dialog.result_ = result;
        // A modal dialog is only marked here: its loop sees the mark and returns, and
        // RunModalDialog destroys it. A modeless dialog has no such caller, so it is destroyed at
        // once.
        if (dialog.modal_) {
            dialog.ended_ = true;
        } else {
            Get().destroy(dialog.handle_);
        }
    }

    DialogBackend* backend = nullptr;
    bool helpKeyHook = false;
    std::map<int, const char* const*> icons;

  private:
    std::map<WindowHandle, std::shared_ptr<Dialog>> dialogs_;
};

void Dialog::end(intptr_t result) {
    DialogRegistry::end(*this, result);
}

void Dialog::command(int id) {
    // The procedure runs inside this call and may end the dialog, so the object may be gone on
    // return unless the caller holds a reference.
    SendWindowMessage(handle_, kCommandMessage, static_cast<uintptr_t>(id), 0);
}

void Dialog::postCommand(int id) {
    PostWindowMessage(handle_, kCommandMessage, static_cast<uintptr_t>(id), 0);
}

intptr_t RunModalDialog(const DialogTemplate& dialogTemplate, WindowHandle owner,
                        DialogProcedure procedure) {
    DialogBackend& backend = CurrentDialogBackend();
    std::shared_ptr<Dialog> dialog = backend.createDialog(dialogTemplate, owner);
    WindowHandle handle = DialogRegistry::Get().attach(dialog, std::move(procedure), true);
    // Destroys the dialog on every way out, also when the procedure or the backend throws. The
    // shared pointer above keeps the object, so its result can be read even if the procedure
    // destroyed it.
    struct Closer {
        WindowHandle handle;
        ~Closer() { DestroyDialog(handle); }
    } closer{handle};
    SendWindowMessage(handle, kInitDialogMessage, 0, 0);
    if (!dialog->ended()) {
        backend.runModal(*dialog);
    }
    return dialog->result();
}

WindowHandle CreateModelessDialog(const DialogTemplate& dialogTemplate, WindowHandle owner,
                                  DialogProcedure procedure) {
    DialogBackend& backend = CurrentDialogBackend();
    std::shared_ptr<Dialog> dialog = backend.createDialog(dialogTemplate, owner);
    WindowHandle handle = DialogRegistry::Get().attach(dialog, std::move(procedure), false);
    SendWindowMessage(handle, kInitDialogMessage, 0, 0);
    // The procedure may have ended the dialog during initialization. The handle returned is then
    // one that FindDialog no longer knows.
    if (FindDialog(handle)) {
        backend.showModeless(*dialog);
    }
    return handle;
}

Dialog* FindDialog(WindowHandle handle) {
    return DialogRegistry::Get().find(handle);
}

void DestroyDialog(WindowHandle handle) {
    DialogRegistry::Get().destroy(handle);
}

void CenterWindow(Dialog& dialog) {
    Rect screen = CurrentDialogBackend().screen();
    Rect frame = dialog.frame();
    // On a screen 1920 wide, a frame 401 wide goes to 960 - 200 = 760.
    dialog.move(screen.width() / 2 - frame.width() / 2, screen.height() / 2 - frame.height() / 2);
}

void RegisterIcon(int id, const char* const* xpm) {
    DialogRegistry::Get().icons[id] = xpm;
}

const char* const* IconData(int id) {
    auto& icons = DialogRegistry::Get().icons;
    auto found = icons.find(id);
    return found == icons.end() ? nullptr : found->second;
}

void SetDialogClassIcon(int id) {
    CurrentDialogBackend().setClassIcon(id);
}

bool IsHelpKey(Key key, bool ctrl, bool shift) {
    return DialogRegistry::Get().helpKeyHook && key == Key::F1 && !ctrl && !shift;
}

void SetHelpKeyHook(bool installed) {
    DialogRegistry::Get().helpKeyHook = installed;
}

int ShowMessageBox(const MessageBoxRequest& box) {
    return CurrentDialogBackend().showMessageBox(box);
}

std::optional<std::string> ChooseFile(const FilePickerRequest& request) {
    std::optional<std::string> path = CurrentDialogBackend().chooseFile(request);
    if (path && !request.defaultExtension.empty()) {
        // Only the part after the last slash is searched for a dot. With "txt", "my.dir/report"
        // becomes "my.dir/report.txt", while "notes.bak" stays as it is.
        size_t name = path->rfind('/');
        name = name == std::string::npos ? 0 : name + 1;
        if (path->find('.', name) == std::string::npos) {
            *path += "." + request.defaultExtension;
        }
    }
    return path;
}

DialogBackend& CurrentDialogBackend() {
    static HeadlessBackend headless;
    DialogBackend* backend = DialogRegistry::Get().backend;
    return backend ? *backend : headless;
}

void SetDialogBackend(DialogBackend* backend) {
    DialogRegistry::Get().backend = backend;
}

int DialogUnitsToPixelsX(int units, int baseWidth) {
    // Multiplying first keeps the precision: 7 units at width 6 give 42 / 4 = 10, where dividing
    // first would give 7.
    return units * baseWidth / 4;
}

int DialogUnitsToPixelsY(int units, int baseHeight) {
    return units * baseHeight / 8;
}

std::vector<size_t> RadioGroupOf(const DialogTemplate& dialogTemplate, size_t index) {
    const auto& controls = dialogTemplate.controls;
    auto isRadio = [&](size_t at) { return controls[at].kind == ControlKind::RadioButton; };
    size_t first = index;
    // Walks back to the group's first button, stopping at one marked ControlGroupStart or after a
    // control of another kind. With radio buttons at 2 to 5 and starts at 2 and 4, index 3 gives 2
    // and 3, and index 5 gives 4 and 5. The index must be that of a radio button in the template.
    while (first > 0 && !(controls[first].style & ControlGroupStart) && isRadio(first - 1)) {
        --first;
    }
    std::vector<size_t> group{first};
    for (size_t at = first + 1;
         at < controls.size() && isRadio(at) && !(controls[at].style & ControlGroupStart); ++at) {
        group.push_back(at);
    }
    return group;
}

}  // namespace platform
