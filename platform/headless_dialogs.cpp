#include "platform/headless_dialogs.h"

#include <stdexcept>
#include <utility>

namespace platform {

HeadlessDialog::HeadlessDialog(const DialogTemplate& dialogTemplate, WindowHandle owner)
    : Dialog(dialogTemplate), template_(dialogTemplate), owner_(owner) {
    for (const ControlTemplate& source : dialogTemplate.controls) {
        Control control;
        control.source = source;
        // A template may give no text; a std::string must not be built from a null pointer.
        control.text = source.text ? source.text : "";
        control.enabled = !(source.style & ControlDisabled);
        control.visible = !(source.style & ControlHidden);
        control.icon = source.icon;
        controls_.push_back(control);
    }
    int left = DialogUnitsToPixelsX(dialogTemplate.x, kBaseWidth);
    int top = DialogUnitsToPixelsY(dialogTemplate.y, kBaseHeight);
    frame_ = {left, top, left + DialogUnitsToPixelsX(dialogTemplate.width, kBaseWidth),
              top + DialogUnitsToPixelsY(dialogTemplate.height, kBaseHeight)};
}

HeadlessDialog::Control* HeadlessDialog::find(int id) {
    // Shares the const search. Casting const away is valid because this overload runs only on a
    // non-const dialog.
    return const_cast<Control*>(std::as_const(*this).find(id));
}

const HeadlessDialog::Control* HeadlessDialog::find(int id) const {
    // Once the window is destroyed no control is found, so getters give empty or false and setters
    // do nothing. kNoId matches nothing, even if a control carries it.
    if (destroyed_ || id == kNoId) {
        return nullptr;
    }
    for (const Control& control : controls_) {
        if (control.source.id == id) {
            return &control;
        }
    }
    return nullptr;
}

HeadlessDialog::Control* HeadlessDialog::reachable(int id) {
    Control* control = find(id);
    return control && control->enabled && control->visible ? control : nullptr;
}

std::string HeadlessDialog::text(int id) const {
    const Control* control = find(id);
    return control ? control->text : std::string();
}

void HeadlessDialog::setText(int id, std::string_view text) {
    if (Control* control = find(id)) {
        // The limit set by limitText is not applied here, only to text entered through type().
        control->text = text;
        control->selectionStart = control->caret = 0;
    }
}

bool HeadlessDialog::checked(int id) const {
    const Control* control = find(id);
    return control && control->checked;
}

void HeadlessDialog::setChecked(int id, bool checked) {
    if (Control* control = find(id)) {
        control->checked = checked;
    }
}

bool HeadlessDialog::enabled(int id) const {
    const Control* control = find(id);
    return control && control->enabled;
}

void HeadlessDialog::enable(int id, bool enabled) {
    if (Control* control = find(id)) {
        control->enabled = enabled;
    }
}

bool HeadlessDialog::visible(int id) const {
    const Control* control = find(id);
    return control && control->visible;
}

void HeadlessDialog::showControl(int id, bool shown) {
    if (Control* control = find(id)) {
        control->visible = shown;
    }
}

void HeadlessDialog::focus(int id) {
    if (find(id)) {
        focused_ = id;
    }
}

void HeadlessDialog::selectAll(int id) {
    if (Control* control = find(id)) {
        control->selectionStart = 0;
        control->caret = control->text.size();
    }
}

void HeadlessDialog::moveCaretToEnd(int id) {
    if (Control* control = find(id)) {
        control->selectionStart = control->caret = control->text.size();
    }
}

void HeadlessDialog::limitText(int id, size_t maximum) {
    if (Control* control = find(id)) {
        control->limit = maximum;
    }
}

void HeadlessDialog::setHint(int id, std::string_view hint) {
    if (Control* control = find(id)) {
        control->hint = hint;
    }
}

std::string HeadlessDialog::hint(int id) const {
    const Control* control = find(id);
    return control ? control->hint : "";
}

void HeadlessDialog::setIcon(int id, int icon) {
    if (Control* control = find(id)) {
        control->icon = icon;
    }
}

void HeadlessDialog::move(int left, int top) {
    // The new right and bottom edges are worked out from the old frame_ before it is assigned, so
    // the size stays the same.
    frame_ = {left, top, left + frame_.width(), top + frame_.height()};
}

void HeadlessDialog::click(int id) {
    Control* control = reachable(id);
    if (!control) {
        return;
    }
    if (control->source.kind == ControlKind::CheckBox) {
        control->checked = !control->checked;
    } else if (control->source.kind == ControlKind::RadioButton) {
        // RadioGroupOf works with positions in the template. controls_ was filled in the same
        // order, so the offset into it is that position.
        size_t index = static_cast<size_t>(control - controls_.data());
        for (size_t member : RadioGroupOf(template_, index)) {
            // With group positions 3, 4 and 5 and a click on 4, the three become false, true,
            // false.
            controls_[member].checked = member == index;
        }
    }
    focused_ = id;
    // Sent last: the procedure must see the new state, and it may destroy the dialog.
    command(id);
}

void HeadlessDialog::type(int id, std::string_view text) {
    Control* control = reachable(id);
    if (control && control->source.kind == ControlKind::Edit) {
        // With a limit of 5, "abcdefg" becomes "abcde"; the default limit, npos, keeps the whole
        // text. Unlike a click, typing sends no command.
        control->text = text.substr(0, control->limit);
        control->selectionStart = control->caret = control->text.size();
        focused_ = id;
    }
}

void HeadlessDialog::pressKey(Key key, bool ctrl, bool shift) {
    // The key's command may destroy this dialog.
    WindowHandle self = handle();
    switch (key) {
        case Key::Return: {
            const Control* focusedControl = find(focused_);
            // Only a plain push button takes Return for itself. With the focus on an edit, a check
            // box or nothing, the loop below looks for the default button.
            if (focusedControl && focusedControl->source.kind == ControlKind::PushButton) {
                click(focused_);
                break;
            }
            for (const Control& control : controls_) {
                if (control.source.kind == ControlKind::DefaultPushButton) {
                    click(control.source.id);
                    // Leaves the loop at once, since the click may have destroyed the dialog along
                    // with controls_.
                    break;
                }
            }
            break;
        }
        case Key::Escape:
            // Sent whether or not the template has a cancel button.
            command(kIdCancel);
            break;
        case Key::F1:
            if (IsHelpKey(key, ctrl, shift)) {
                postCommand(kIdHelp);
            }
            break;
    }
    PumpWindowMessages(self);
}

namespace {

class RecordingPainter : public Painter {
  public:
    explicit RecordingPainter(Rect client) : client_(client) {}

    Rect clientRect() const override { return client_; }
    int textHeight(std::string_view) const override { return HeadlessDialog::kBaseHeight; }
    void drawTextOpaque(std::string_view text, int x, int y, const Rect& clip, Color foreground,
                        Color background) override {
        // Copies the text, because the view may point into a buffer that lives only during the
        // procedure's call.
        drawn.push_back({std::string(text), x, y, clip, foreground, background});
    }

    std::vector<PaintedText> drawn;

  private:
    Rect client_;
};

}  // namespace

std::vector<PaintedText> HeadlessDialog::paint(int id) {
    const Control* control = find(id);
    // A disabled control is still painted, but nothing is drawn before the window is shown.
    if (!control || !control->visible || !windowShown_) {
        return {};
    }
    RecordingPainter painter({0, 0, DialogUnitsToPixelsX(control->source.width, kBaseWidth),
                              DialogUnitsToPixelsY(control->source.height, kBaseHeight)});
    // The message carries the address of a local painter, so the procedure must draw before this
    // call returns and must not keep the pointer.
    SendWindowMessage(handle(), kPaintControlMessage, static_cast<uintptr_t>(id),
                      reinterpret_cast<intptr_t>(&painter));
    return painter.drawn;
}

bool HeadlessDialog::allSelected(int id) const {
    const Control* control = find(id);
    // After selectAll on "abc" the start is 0 and the caret 3, which counts. After type() both are
    // 3, which does not.
    return control && !control->text.empty() && control->selectionStart == 0 &&
           control->caret == control->text.size();
}

int HeadlessDialog::icon(int id) const {
    const Control* control = find(id);
    return control ? control->icon : 0;
}

void HeadlessBackend::onModal(int templateId, Script script) {
    // Scripts for the same template add up instead of replacing one another, and each runs once.
    scripts_.emplace(templateId, std::move(script));
}

void HeadlessBackend::answerBoxes(std::initializer_list<int> buttons) {
    boxAnswers_.insert(boxAnswers_.end(), buttons);
}

void HeadlessBackend::answerPicker(PickerAnswer answer) {
    pickerAnswers_.push_back(std::move(answer));
}

HeadlessDialog* HeadlessBackend::Find(WindowHandle handle) {
    // Null too when the handle belongs to a dialog of another backend.
    return dynamic_cast<HeadlessDialog*>(FindDialog(handle));
}

std::shared_ptr<Dialog> HeadlessBackend::createDialog(const DialogTemplate& dialogTemplate,
                                                      WindowHandle owner) {
    dialogsOpened_.push_back(dialogTemplate.id);
    return std::make_shared<HeadlessDialog>(dialogTemplate, owner);
}

void HeadlessBackend::showModeless(Dialog& dialog) {
    dialog.showWindow(true);
}

void HeadlessBackend::runModal(Dialog& dialog) {
    auto script = scripts_.find(dialog.templateId());
    std::string name = "dialog " + std::to_string(dialog.templateId());
    if (script == scripts_.end()) {
        throw std::logic_error(name + " opened without a script");
    }
    Script run = std::move(script->second);
    // Removed before it runs, so a script that opens the same template again needs a script of its
    // own for that.
    scripts_.erase(script);
    dialog.showWindow(true);
    // The cast relies on the dialog having come from createDialog.
    run(static_cast<HeadlessDialog&>(dialog));
    if (!dialog.ended()) {
        throw std::logic_error(name + " left open by its script");
    }
}

int HeadlessBackend::showMessageBox(const MessageBoxRequest& box) {
    boxes_.push_back(box);
    // The request is recorded even when no answer is queued. A queued answer is returned as it
    // stands, without a check that the box has that button.
    if (boxAnswers_.empty()) {
        return box.buttons == MessageButtons::Ok ? ButtonOk : ButtonNo;
    }
    int answer = boxAnswers_.front();
    boxAnswers_.pop_front();
    return answer;
}

std::optional<std::string> HeadlessBackend::chooseFile(const FilePickerRequest& request) {
    pickers_.push_back(request);
    if (pickerAnswers_.empty()) {
        return std::nullopt;
    }
    PickerAnswer answer = std::move(pickerAnswers_.front());
    pickerAnswers_.pop_front();
    // Help runs before the path is returned, as if F1 were pressed while the picker is still open.
    // A request without onHelp skips it.
    if (answer.pressHelp && request.onHelp && IsHelpKey(Key::F1, false, false)) {
        request.onHelp();
    }
    return answer.path;
}

}  // namespace platform
