// The headless dialog backend: dialogs as in-memory controls that a test
// drives as a person would, message boxes and file pickers answered from a
// script and recorded.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace platform {

// One text drawn by a dialog procedure through a Painter.
struct PaintedText {
    std::string text;
    int x, y;
    Rect clip;
    Color foreground, background;
    bool operator==(const PaintedText&) const = default;
};

// A dialog of the headless backend. Besides the Dialog operations it offers
// what a person does; those act only on visible, enabled controls, as a
// person can reach no others.
class HeadlessDialog : public Dialog {
  public:
    // Dialog units become pixels as for 8-point MS Sans Serif on a 96 dpi
    // screen.
    static constexpr int kBaseWidth = 6;
    static constexpr int kBaseHeight = 13;

    HeadlessDialog(const DialogTemplate& dialogTemplate, WindowHandle owner);

    std::string text(int id) const override;
    void setText(int id, std::string_view text) override;
    bool checked(int id) const override;
    void setChecked(int id, bool checked) override;
    bool enabled(int id) const override;
    void enable(int id, bool enabled) override;
    bool visible(int id) const override;
    void showControl(int id, bool shown) override;
    int focused() const override { return focused_; }
    void focus(int id) override;
    void selectAll(int id) override;
    void moveCaretToEnd(int id) override;
    void limitText(int id, size_t maximum) override;
    void setHint(int id, std::string_view hint) override;
    void setIcon(int id, int icon) override;
    void invalidate(int) override {}
    void repaint() override { ++repaints_; }
    Rect frame() const override { return frame_; }
    void move(int left, int top) override;
    void showWindow(bool shown) override { windowShown_ = shown; }

    // A click: a check box toggles, a radio button is chosen, then the
    // control's command is sent.
    void click(int id);
    // Replaces the text of an edit, as typing over it does, up to the edit's
    // limit; the caret ends after it.
    void type(int id, std::string_view text);
    // Return presses the focused push button, else the default button;
    // Escape sends kIdCancel; F1 posts kIdHelp when IsHelpKey says so. Posted
    // messages are then delivered.
    void pressKey(Key key, bool ctrl = false, bool shift = false);
    // Has the procedure paint frame id, when it is visible, and returns what
    // it drew.
    std::vector<PaintedText> paint(int id);

    // Whether edit id has text and all of it is selected.
    bool allSelected(int id) const;
    int icon(int id) const;
    std::string hint(int id) const;
    bool windowShown() const { return windowShown_; }
    bool destroyed() const { return destroyed_; }
    int repaints() const { return repaints_; }
    WindowHandle owner() const { return owner_; }

  protected:
    void destroyWindow() override { destroyed_ = true; }

  private:
    struct Control {
        ControlTemplate source;
        std::string text;
        bool checked = false;
        bool enabled = true;
        bool visible = true;
        int icon = 0;
        size_t selectionStart = 0;  // a selection runs from here to the caret
        size_t caret = 0;
        size_t limit = std::string::npos;  // characters that can be typed
        std::string hint;
    };

    Control* find(int id);
    const Control* find(int id) const;
    // The control a person can reach, or null.
    Control* reachable(int id);

    DialogTemplate template_;
    WindowHandle owner_;
    std::vector<Control> controls_;
    int focused_ = kNoId;
    Rect frame_;
    bool windowShown_ = false;
    bool destroyed_ = false;
    int repaints_ = 0;
};

// The answer a script gives to a file picker.
struct PickerAnswer {
    bool pressHelp = false;           // F1 is pressed in the picker first
    std::optional<std::string> path;  // nothing: Cancel
};

class HeadlessBackend : public DialogBackend {
  public:
    using Script = std::function<void(HeadlessDialog&)>;

    // What the next modal dialog of templateId does once it is open; a
    // script that leaves it open fails the call with std::logic_error, as
    // does a modal dialog without a script.
    void onModal(int templateId, Script script);
    // Answers for the next message boxes, in order. Without one, an OK box
    // answers ButtonOk and a Yes/No box ButtonNo.
    void answerBoxes(std::initializer_list<int> buttons);
    // Answers for the next file pickers; without one a picker is cancelled.
    void answerPicker(PickerAnswer answer);

    // Everything shown so far, in order.
    const std::vector<MessageBoxRequest>& boxes() const { return boxes_; }
    const std::vector<FilePickerRequest>& pickers() const { return pickers_; }
    // The template ids of the dialogs created, modal and modeless.
    const std::vector<int>& dialogsOpened() const { return dialogsOpened_; }
    int classIcon() const { return classIcon_; }
    // The open headless dialog of handle, or null.
    static HeadlessDialog* Find(WindowHandle handle);

    std::shared_ptr<Dialog> createDialog(const DialogTemplate& dialogTemplate,
                                         WindowHandle owner) override;
    void showModeless(Dialog& dialog) override;
    void runModal(Dialog& dialog) override;
    int showMessageBox(const MessageBoxRequest& box) override;
    std::optional<std::string> chooseFile(const FilePickerRequest& request) override;
    Rect screen() const override { return {0, 0, 1024, 768}; }
    void setClassIcon(int id) override { classIcon_ = id; }

  private:
    std::multimap<int, Script> scripts_;
    std::deque<int> boxAnswers_;
    std::deque<PickerAnswer> pickerAnswers_;
    std::vector<MessageBoxRequest> boxes_;
    std::vector<FilePickerRequest> pickers_;
    std::vector<int> dialogsOpened_;
    int classIcon_ = 0;
};

// Installs a backend for the life of the object and restores the one before.
class ScopedDialogBackend {
  public:
    explicit ScopedDialogBackend(DialogBackend& backend) : previous_(&CurrentDialogBackend()) {
        SetDialogBackend(&backend);
    }
    ~ScopedDialogBackend() { SetDialogBackend(previous_); }
    ScopedDialogBackend(const ScopedDialogBackend&) = delete;
    ScopedDialogBackend& operator=(const ScopedDialogBackend&) = delete;

  private:
    DialogBackend* previous_;
};

}  // namespace platform
