#include "platform/fltk/fltk_backend.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/x.H>

#include <chrono>
#include <memory>

#include "platform/fltk/fltk_dialog.h"
#include "platform/fltk/fltk_parts.h"

namespace platform::fltk {
namespace {

using Clock = std::chrono::steady_clock;

// The run pumps after every token it converts; looking at the display more
// often than this only costs time.
constexpr auto kPollInterval = std::chrono::milliseconds(5);

class FltkBackend final : public DialogBackend, public ToolkitEvents {
  public:
    std::shared_ptr<Dialog> createDialog(const DialogTemplate& dialogTemplate,
                                         WindowHandle owner) override {
        return std::make_shared<FltkDialog>(dialogTemplate, owner);
    }

    void showModeless(Dialog& dialog) override { dialog.showWindow(true); }

    void runModal(Dialog& dialog) override {
        static_cast<FltkDialog&>(dialog).setModal();
        dialog.showWindow(true);
        RunUntil([&] { return dialog.ended(); });
    }

    int showMessageBox(const MessageBoxRequest& box) override { return ShowFltkMessageBox(box); }

    std::optional<std::string> chooseFile(const FilePickerRequest& request) override {
        return ChooseFltkFile(request);
    }

    Rect screen() const override { return {0, 0, Fl::w(), Fl::h()}; }

    void setClassIcon(int id) override {
        Fl_Pixmap* image = IconImage(id);
        classIcon_ = image ? std::make_unique<Fl_RGB_Image>(image) : nullptr;
        Fl_Window::default_icon(classIcon_.get());
    }

    void dispatchPending() override {
        Clock::time_point now = Clock::now();
        if (now - lastPoll_ >= kPollInterval) {
            lastPoll_ = now;
            Fl::check();
        }
    }

    void wait(int timeoutMs) override { Fl::wait(timeoutMs < 0 ? 1e20 : timeoutMs / 1000.0); }

  private:
    std::unique_ptr<Fl_RGB_Image> classIcon_;
    Clock::time_point lastPoll_;
};

// F1 without Ctrl or Shift becomes the help command of the dialog it is
// pressed in, or of the open file picker; it is swallowed even when neither
// takes it. In a message box it stays an ordinary key.
int DispatchWithHelpKey(int event, Fl_Window* window) {
    if (event != FL_KEYBOARD || Fl::event_key() != FL_F + 1) {
        return Fl::handle_(event, window);
    }
    Fl_Window* top = window ? window->top_window() : nullptr;
    if (IsMessageBoxWindow(top) ||
        !IsHelpKey(Key::F1, Fl::event_state(FL_CTRL) != 0, Fl::event_state(FL_SHIFT) != 0)) {
        return Fl::handle_(event, window);
    }
    if (auto* dialogWindow = dynamic_cast<DialogWindow*>(top)) {
        dialogWindow->dialog().postCommand(kIdHelp);
    } else {
        ShowPickerHelp();
    }
    return 1;
}

}  // namespace

void RunUntil(const std::function<bool()>& done) {
    while (!done()) {
        WaitWindowMessage(-1);
        PumpWindowMessages(0);
    }
}

}  // namespace platform::fltk

extern "C" __attribute__((visibility("default"))) bool GtrxInstallFltkBackend() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    fl_open_display(display);
    Fl::set_font(platform::fltk::kDialogFont, platform::fltk::kDialogFontName);
    static platform::fltk::FltkBackend backend;
    Fl::event_dispatch(platform::fltk::DispatchWithHelpKey);
    platform::SetDialogBackend(&backend);
    platform::SetToolkitEvents(&backend);
    return true;
}
