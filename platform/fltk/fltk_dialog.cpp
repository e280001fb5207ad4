/*
 * Builds an FLTK window from a dialog template and turns clicks and keys into command() calls on
 * the base Dialog. The constructor scales the template by the dialog font and records each widget
 * with its template entry in controls_, in template order; radio groups and label mnemonics depend
 * on that order. The window owns the widgets, and controls_ only points at them. Once
 * destroyWindow() has emptied controls_, lookups by id find nothing, so the accessors do nothing
 * or return empty values. A command may destroy the dialog, so event paths touch no member after
 * sending one.
 */
#include "platform/fltk/fltk_dialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>

#include <algorithm>
#include <cctype>
#include <climits>

#include "platform/fltk/fltk_parts.h"

namespace platform::fltk {
namespace {

bool IsButton(ControlKind kind) {
    return kind == ControlKind::PushButton || kind == ControlKind::DefaultPushButton ||
           kind == ControlKind::RadioButton || kind == ControlKind::CheckBox;
}

bool TakesFocus(ControlKind kind) {
    return IsButton(kind) || kind == ControlKind::Edit;
}

void OnClicked(Fl_Widget* widget, void* data) {
    static_cast<FltkDialog*>(data)->clicked(*widget);
}

// Replaces FLTK's default of hiding a closed window: it stays up until the dialog's own code takes
// it down.
void OnClose(Fl_Widget*, void* data) {
    static_cast<FltkDialog*>(data)->command(kIdCancel);
}

}  // namespace

DialogWindow::DialogWindow(int w, int h, const char* title, FltkDialog& dialog)
    : Fl_Double_Window(w, h, title), dialog_(dialog) {}

// Return and Esc are consumed here even when they press nothing, so that the base class never acts
// on them.
int DialogWindow::handle(int event) {
    int key = Fl::event_key();
    if (event == FL_KEYBOARD && (key == FL_Enter || key == FL_KP_Enter)) {
        dialog_.pressReturn();
        return 1;
    }
    if (event == FL_KEYBOARD && key == FL_Escape) {
        dialog_.command(kIdCancel);
        return 1;
    }
    if (event == FL_SHORTCUT) {
        // A shortcut may run a modal loop (a button's dialog), after which
        // the event state is another key's: it is looked at only before.
        char letter = key < 128 && std::isalnum(key) ? static_cast<char>(std::tolower(key)) : 0;
        // The widgets' own '&' shortcuts go first; a label's mnemonic is tried only if none of
        // them took the key.
        return Fl_Double_Window::handle(event) || (letter && dialog_.focusByMnemonic(letter));
    }
    return Fl_Double_Window::handle(event);
}

FltkDialog::FltkDialog(const DialogTemplate& dialogTemplate, WindowHandle owner)
    : Dialog(dialogTemplate), template_(dialogTemplate), owner_(owner) {
    BaseUnits units = DialogBaseUnits();
    // The new window becomes FLTK's current group, so widgets created from here until end() become
    // its children.
    window_ = new DialogWindow(DialogUnitsToPixelsX(dialogTemplate.width, units.width),
                               DialogUnitsToPixelsY(dialogTemplate.height, units.height),
                               dialogTemplate.title, *this);
    int left = DialogUnitsToPixelsX(dialogTemplate.x, units.width);
    int top = DialogUnitsToPixelsY(dialogTemplate.y, units.height);
    // The template position counts from the owner dialog's corner when there is one: an offset of
    // 20 pixels under an owner at 100 gives 120. Otherwise it is a screen position.
    if (Dialog* ownerDialog = FindDialog(owner)) {
        left += ownerDialog->frame().left;
        top += ownerDialog->frame().top;
    }
    window_->position(left, top);
    window_->callback(OnClose, this);
    if (!(dialogTemplate.style & DialogCaption)) {
        window_->border(0);
        window_->box(FL_UP_BOX);
    }
    for (const ControlTemplate& source : dialogTemplate.controls) {
        addControl(source, units);
    }
    window_->end();
}

FltkDialog::~FltkDialog() {
    if (window_) {
        // Deletion is put off until the event loop is reached, because this may run inside a
        // callback of one of the window's own widgets.
        Fl::delete_widget(window_);
    }
}

void FltkDialog::addControl(const ControlTemplate& source, const BaseUnits& units) {
    Fl_Widget* widget = makeWidget(source, DialogUnitsToPixelsX(source.x, units.width),
                                   DialogUnitsToPixelsY(source.y, units.height),
                                   DialogUnitsToPixelsX(source.width, units.width),
                                   DialogUnitsToPixelsY(source.height, units.height));
    widget->labelfont(kDialogFont);
    widget->labelsize(kDialogFontSize);
    if (IsButton(source.kind)) {
        widget->callback(OnClicked, this);
    }
    if (!TakesFocus(source.kind)) {
        // Keeps Tab from stopping on labels, frames and icons.
        widget->clear_visible_focus();
    }
    if (source.style & ControlDisabled) {
        widget->deactivate();
    }
    if (source.style & ControlHidden) {
        widget->hide();
    }
    controls_.push_back({source, widget});
}

// Edits, frames and icons return early, as their text is not a label: an edit holds it as its
// value, and the other two show none. The remaining kinds get a copied label, which setText() can
// replace later.
Fl_Widget* FltkDialog::makeWidget(const ControlTemplate& source, int x, int y, int w, int h) {
    const char* text = source.text ? source.text : "";
    Fl_Widget* widget = nullptr;
    switch (source.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton:
            widget = new ButtonControl(x, y, w, h, source.kind == ControlKind::DefaultPushButton);
            break;
        case ControlKind::RadioButton:
            widget = new Fl_Round_Button(x, y, w, h);
            break;
        case ControlKind::CheckBox:
            widget = new Fl_Check_Button(x, y, w, h);
            break;
        case ControlKind::Edit: {
            auto* input = new EditControl(x, y, w, h);
            input->textfont(kDialogFont);
            input->textsize(kDialogFontSize);
            input->value(text);
            return input;
        }
        case ControlKind::Label:
            widget = new LabelControl(x, y, w, h, source.style & ControlSingleLine);
            // The filled box wipes the old text when the label is redrawn with a new one.
            widget->box(FL_FLAT_BOX);
            break;
        case ControlKind::GroupBox:
            widget = new GroupBoxControl(x, y, w, h);
            break;
        case ControlKind::BlackFrame:
        case ControlKind::GrayFrame: {
            Fl_Color color = source.kind == ControlKind::BlackFrame ? FL_BLACK : FL_DARK3;
            // The id is copied for the lambda, which outlives the reference to source.
            int id = source.id;
            return new FrameControl(x, y, w, h, color,
                                    [this, id](FrameControl& frame) { paintFrame(id, frame); });
        }
        case ControlKind::Icon: {
            Fl_Pixmap* image = IconImage(source.icon);
            // The picture's own size overrides the template's, which is used only when there is no
            // picture.
            auto* icon = new Fl_Box(FL_FLAT_BOX, x, y, image ? image->w() : w,
                                    image ? image->h() : h, nullptr);
            icon->image(image);
            return icon;
        }
    }
    widget->copy_label(text);
    return widget;
}

// The painter is a local whose address travels in the message, so a handler must not keep it past
// the call.
void FltkDialog::paintFrame(int id, Fl_Widget& frame) {
    WidgetPainter painter(frame);
    SendWindowMessage(handle(), kPaintControlMessage, static_cast<uintptr_t>(id),
                      reinterpret_cast<intptr_t>(&painter));
}

// Controls without an id share kNoId and cannot be looked up; of several with the same id, the
// first is found. The pointer is good until controls_ changes.
const FltkDialog::Control* FltkDialog::control(int id) const {
    if (id == kNoId) {
        return nullptr;
    }
    for (const Control& control : controls_) {
        if (control.source.id == id) {
            return &control;
        }
    }
    return nullptr;
}

Fl_Widget* FltkDialog::widget(int id) const {
    const Control* found = control(id);
    return found ? found->widget : nullptr;
}

void FltkDialog::setHint(int id, std::string_view hint) {
    const Control* found = control(id);
    if (found && found->source.kind == ControlKind::Edit) {
        static_cast<EditControl*>(found->widget)->setHint(std::string(hint));
    }
}

// A label comes back as it was set, with its '&' marks.
std::string FltkDialog::text(int id) const {
    const Control* found = control(id);
    if (!found) {
        return {};
    }
    if (found->source.kind == ControlKind::Edit) {
        return static_cast<Fl_Input*>(found->widget)->value();
    }
    return found->widget->label() ? found->widget->label() : "";
}

void FltkDialog::setText(int id, std::string_view text) {
    const Control* found = control(id);
    if (!found) {
        return;
    }
    // FLTK needs a null-terminated string, which a string_view does not promise.
    std::string value(text);
    if (found->source.kind == ControlKind::Edit) {
        static_cast<Fl_Input*>(found->widget)->value(value.c_str());
    } else {
        found->widget->copy_label(value.c_str());
    }
    found->widget->redraw();
}

bool FltkDialog::checked(int id) const {
    const Control* found = control(id);
    // The cast holds because the kinds IsButton() accepts are all made as classes derived from
    // Fl_Button.
    return found && IsButton(found->source.kind) &&
           static_cast<Fl_Button*>(found->widget)->value() != 0;
}

// Sets this button alone. Unlike a click, it does not clear the others of a radio group and sends
// no command.
void FltkDialog::setChecked(int id, bool checked) {
    const Control* found = control(id);
    if (found && IsButton(found->source.kind)) {
        static_cast<Fl_Button*>(found->widget)->value(checked ? 1 : 0);
    }
}

bool FltkDialog::enabled(int id) const {
    Fl_Widget* found = widget(id);
    return found && found->active();
}

void FltkDialog::enable(int id, bool enabled) {
    if (Fl_Widget* found = widget(id)) {
        enabled ? found->activate() : found->deactivate();
    }
}

// Tells the control's own flag, so it can be true while the window is not on screen.
bool FltkDialog::visible(int id) const {
    Fl_Widget* found = widget(id);
    return found && found->visible();
}

void FltkDialog::showControl(int id, bool shown) {
    if (Fl_Widget* found = widget(id)) {
        shown ? found->show() : found->hide();
    }
}

// Before the window is shown nothing in it can hold the focus, so the answer is the control that
// will get it.
int FltkDialog::focused() const {
    if (!window_ || !window_->shown()) {
        return pendingFocus_;
    }
    for (const Control& control : controls_) {
        if (control.widget == Fl::focus()) {
            return control.source.id;
        }
    }
    return kNoId;
}

void FltkDialog::focus(int id) {
    Fl_Widget* found = widget(id);
    if (!found) {
        return;
    }
    // window_ needs no null check here: once it is gone controls_ is empty, and the lookup above
    // has already returned.
    if (window_->shown()) {
        found->take_focus();
    } else {
        pendingFocus_ = id;
    }
}

void FltkDialog::selectAll(int id) {
    const Control* found = control(id);
    if (found && found->source.kind == ControlKind::Edit) {
        auto* input = static_cast<Fl_Input*>(found->widget);
        // The caret goes to the end and the mark to the start: five characters give position(5,
        // 0). With one argument, as in moveCaretToEnd(), both land at the end and nothing is
        // selected.
        input->position(input->size(), 0);
    }
}

void FltkDialog::moveCaretToEnd(int id) {
    const Control* found = control(id);
    if (found && found->source.kind == ControlKind::Edit) {
        auto* input = static_cast<Fl_Input*>(found->widget);
        input->position(input->size());
    }
}

void FltkDialog::limitText(int id, size_t maximum) {
    const Control* found = control(id);
    if (found && found->source.kind == ControlKind::Edit) {
        // FLTK takes an int, so a larger limit is capped rather than turned into a negative
        // number.
        static_cast<Fl_Input*>(found->widget)
            ->maximum_size(static_cast<int>(std::min<size_t>(maximum, INT_MAX)));
    }
}

void FltkDialog::setIcon(int id, int icon) {
    if (Fl_Widget* found = widget(id)) {
        // The widget keeps the size makeWidget() gave it, whatever the size of the new picture. An
        // icon id without data clears the picture.
        found->image(IconImage(icon));
        found->redraw();
    }
}

void FltkDialog::invalidate(int id) {
    if (Fl_Widget* found = widget(id)) {
        found->redraw();
    }
}

void FltkDialog::repaint() {
    if (window_) {
        // Draws pending changes at once, without waiting for the event loop; useful when a caller
        // is busy and handles no events.
        Fl::flush();
    }
}

Rect FltkDialog::frame() const {
    if (!window_) {
        return {};
    }
    // Right and bottom are one past the last pixel: a 300 by 200 window at 100, 50 gives 100, 50,
    // 400, 250.
    return {window_->x(), window_->y(), window_->x() + window_->w(), window_->y() + window_->h()};
}

void FltkDialog::move(int left, int top) {
    if (window_) {
        window_->position(left, top);
    }
}

void FltkDialog::showWindow(bool shown) {
    if (!window_) {
        return;
    }
    if (!shown) {
        window_->hide();
        return;
    }
    // The window exists on the display only after show(), so stacking it over its owner and giving
    // out the focus come later. The pending focus is then cleared, so that showing the window
    // again does not move the focus.
    window_->show();
    KeepOver(*window_, OwnerWindow(owner_, window_));
    if (Fl_Widget* pending = widget(pendingFocus_)) {
        pending->take_focus();
    }
    pendingFocus_ = kNoId;
}

void FltkDialog::setModal() {
    if (window_) {
        // FLTK applies this when the window is shown, so it must be set before showWindow().
        window_->set_modal();
    }
}

void FltkDialog::clicked(const Fl_Widget& widget) {
    for (size_t index = 0; index < controls_.size(); ++index) {
        if (controls_[index].widget == &widget) {
            clicked(index);
            return;
        }
    }
}

void FltkDialog::clicked(size_t index) {
    const Control& clickedControl = controls_[index];
    if (clickedControl.source.kind == ControlKind::RadioButton) {
        // FLTK's round buttons toggle, so clicking one that is set would clear it. Writing the
        // whole group puts that right: for members 4, 5 and 6, a click on 5 leaves 0, 1, 0. It is
        // done before the command, so that the procedure reads the new state.
        for (size_t member : RadioGroupOf(template_, index)) {
            static_cast<Fl_Button*>(controls_[member].widget)->value(member == index ? 1 : 0);
        }
    }
    // The procedure may destroy this dialog: nothing of it is touched after.
    command(clickedControl.source.id);
}

// A focused default button is not matched by the first loop but is found by the second. Only the
// first default button counts; if it is disabled or hidden, Return does nothing.
void FltkDialog::pressReturn() {
    for (size_t index = 0; index < controls_.size(); ++index) {
        const Control& control = controls_[index];
        if (control.widget == Fl::focus() && control.source.kind == ControlKind::PushButton) {
            clicked(index);
            return;
        }
    }
    for (size_t index = 0; index < controls_.size(); ++index) {
        const Control& control = controls_[index];
        if (control.source.kind == ControlKind::DefaultPushButton) {
            if (control.widget->active_r() && control.widget->visible_r()) {
                clicked(index);
            }
            return;
        }
    }
}

// The letter must be lower-case, as MnemonicOf() returns it. Mnemonics come from the template
// text, so setText() on a label does not change them. The search passes over controls that cannot
// take the focus, and if none follows the label, later labels with the same letter are tried.
bool FltkDialog::focusByMnemonic(char letter) {
    for (size_t index = 0; index < controls_.size(); ++index) {
        if (controls_[index].source.kind != ControlKind::Label ||
            MnemonicOf(controls_[index].source.text) != letter) {
            continue;
        }
        for (size_t next = index + 1; next < controls_.size(); ++next) {
            Fl_Widget* candidate = controls_[next].widget;
            if (TakesFocus(controls_[next].source.kind) && candidate->active_r() &&
                candidate->visible_r()) {
                // Reached from the keyboard, an edit's text is selected, as by Tab.
                selectAll(controls_[next].source.id);
                return candidate->take_focus() != 0;
            }
        }
    }
    return false;
}

// The window vanishes at once but is deleted later, since a widget's callback may still be
// running. Clearing the pointer keeps the destructor from deleting it twice and makes a second
// call harmless.
void FltkDialog::destroyWindow() {
    if (!window_) {
        return;
    }
    window_->hide();
    Fl::delete_widget(window_);
    window_ = nullptr;
    controls_.clear();
}

}  // namespace platform::fltk
