// A dialog of the FLTK backend: one window with a widget per control.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <vector>

#include "platform/dialog.h"
#include "platform/fltk/fltk_controls.h"

namespace platform::fltk {

class FltkDialog;

// The window of a dialog. Return presses the focused push button, else the
// default button; Esc and the close box send kIdCancel; a label's mnemonic
// moves the focus to the control after it.
class DialogWindow : public Fl_Double_Window {
  public:
    DialogWindow(int w, int h, const char* title, FltkDialog& dialog);
    int handle(int event) override;
    FltkDialog& dialog() { return dialog_; }

  private:
    FltkDialog& dialog_;
};

class FltkDialog : public Dialog {
  public:
    FltkDialog(const DialogTemplate& dialogTemplate, WindowHandle owner);
    ~FltkDialog() override;

    std::string text(int id) const override;
    void setText(int id, std::string_view text) override;
    bool checked(int id) const override;
    void setChecked(int id, bool checked) override;
    bool enabled(int id) const override;
    void enable(int id, bool enabled) override;
    bool visible(int id) const override;
    void showControl(int id, bool shown) override;
    int focused() const override;
    void focus(int id) override;
    void selectAll(int id) override;
    void moveCaretToEnd(int id) override;
    void limitText(int id, size_t maximum) override;
    void setHint(int id, std::string_view hint) override;
    void setIcon(int id, int icon) override;
    void invalidate(int id) override;
    void repaint() override;
    Rect frame() const override;
    void move(int left, int top) override;
    void showWindow(bool shown) override;

    void setModal();
    DialogWindow* window() const { return window_; }
    // A control's widget was clicked.
    void clicked(const Fl_Widget& widget);
    // Return: the focused push button, else the default button.
    void pressReturn();
    // Focuses the control after the label whose mnemonic is letter.
    bool focusByMnemonic(char letter);

  protected:
    void destroyWindow() override;

  private:
    struct Control {
        ControlTemplate source;
        Fl_Widget* widget;
    };

    // The control at index was pressed.
    void clicked(size_t index);
    void addControl(const ControlTemplate& source, const BaseUnits& units);
    Fl_Widget* makeWidget(const ControlTemplate& source, int x, int y, int w, int h);
    Fl_Widget* widget(int id) const;
    const Control* control(int id) const;
    void paintFrame(int id, Fl_Widget& frame);

    DialogTemplate template_;
    WindowHandle owner_;
    DialogWindow* window_ = nullptr;
    std::vector<Control> controls_;
    // Focus given before the window was shown, applied when it is.
    int pendingFocus_ = kNoId;
};

}  // namespace platform::fltk
