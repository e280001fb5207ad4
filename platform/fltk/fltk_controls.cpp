/*
 * Draws the dialog controls through FLTK's global drawing state, and measures the dialog font. The
 * current font and color are shared by all widgets, so the draw methods set them before drawing or
 * measuring text. WidgetPainter lets a dialog paint inside a frame: it takes coordinates relative
 * to the widget and shifts them to the window coordinates FLTK draws in. Clips are pushed and
 * popped in pairs, since one left over would cut whatever is drawn next.
 */
#include "platform/fltk/fltk_controls.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cctype>
#include <map>
#include <memory>

namespace platform::fltk {
namespace {

// Draws text with '&' underlining the next letter and no '@' symbols.
void DrawPlainLabel(const char* text, int x, int y, int w, int h, Fl_Align align) {
    // The flag is global to FLTK, so it is put back for text in which '&' is an ordinary
    // character.
    char savedShortcut = fl_draw_shortcut;
    fl_draw_shortcut = 1;
    fl_draw(text, x, y, w, h, align, nullptr, 0);
    fl_draw_shortcut = savedShortcut;
}

Fl_Color LabelColor(const Fl_Widget& widget) {
    return widget.active_r() ? widget.labelcolor() : fl_inactive(widget.labelcolor());
}

}  // namespace

// Dividing the 52-letter width by 26 gives twice the average, and adding 1 before halving rounds
// it: 390 pixels give 15, then a width of 8. The font must be set first, as both measurements use
// the current one.
BaseUnits DialogBaseUnits() {
    fl_font(kDialogFont, kDialogFontSize);
    int alphabet =
        static_cast<int>(fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 0.5);
    return {(alphabet / 26 + 1) / 2, fl_height()};
}

// The map owns the pictures until the program ends, so callers must not delete them. An id without
// data is not remembered and is looked up again next time.
Fl_Pixmap* IconImage(int id) {
    static std::map<int, std::unique_ptr<Fl_Pixmap>> images;
    auto found = images.find(id);
    if (found != images.end()) {
        return found->second.get();
    }
    const char* const* data = IconData(id);
    if (!data) {
        return nullptr;
    }
    return (images[id] = std::make_unique<Fl_Pixmap>(data)).get();
}

LabelControl::LabelControl(int x, int y, int w, int h, bool singleLine)
    : Fl_Box(x, y, w, h), singleLine_(singleLine) {}

void EditControl::setHint(std::string hint) {
    hint_ = std::move(hint);
    redraw();
}

void EditControl::draw() {
    Fl_Input::draw();
    if (size() != 0 || hint_.empty()) {
        return;
    }
    int left = x() + Fl::box_dx(box()) + 3;
    fl_push_clip(x() + Fl::box_dx(box()), y(), w() - Fl::box_dw(box()), h());
    fl_font(textfont(), textsize());
    fl_color(FL_INACTIVE_COLOR);
    // The rectangle starts inside the box yet is as wide as the whole field; the clip is what cuts
    // a long hint at the inner edge.
    fl_draw(hint_.c_str(), left, y(), w(), h(), FL_ALIGN_LEFT | FL_ALIGN_INSIDE, nullptr, 0);
    fl_pop_clip();
}

void LabelControl::draw() {
    draw_box();
    if (!label()) {
        return;
    }
    fl_font(labelfont(), labelsize());
    fl_color(LabelColor(*this));
    Fl_Align align = FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE;
    if (singleLine_) {
        fl_push_clip(x(), y(), w(), h());
        DrawPlainLabel(label(), x(), y(), w(), h(), align);
        fl_pop_clip();
        return;
    }
    // With a line height of 16, a label 31 pixels tall stays on one line and one of 32 wraps.
    if (h() >= 2 * fl_height()) {
        align |= FL_ALIGN_WRAP;
    }
    DrawPlainLabel(label(), x(), y(), w(), h(), align);
}

GroupBoxControl::GroupBoxControl(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}

void GroupBoxControl::draw() {
    if (!label() || !*label()) {
        fl_draw_box(FL_ENGRAVED_FRAME, x(), y(), w(), h(), color());
        return;
    }
    fl_font(labelfont(), labelsize());
    int textHeight = fl_height();
    // The frame starts half a line down, so that its top edge meets the middle of the title: with
    // 16-pixel text in a box 100 tall, it begins at 8 and is 92 tall.
    fl_draw_box(FL_ENGRAVED_FRAME, x(), y() + textHeight / 2, w(), h() - textHeight / 2, color());
    // fl_measure reads the width as a wrap limit, and 0 means no wrapping.
    int textWidth = 0;
    int measuredHeight = 0;
    fl_measure(label(), textWidth, measuredHeight, 0);
    int textLeft = x() + textHeight / 2;
    fl_color(color());
    // Erases the edge behind the title, with 2 pixels to spare on either side.
    fl_rectf(textLeft - 2, y(), textWidth + 4, textHeight);
    fl_color(LabelColor(*this));
    DrawPlainLabel(label(), textLeft, y(), textWidth, textHeight,
                   FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
}

FrameControl::FrameControl(int x, int y, int w, int h, Fl_Color color, PaintInside paintInside)
    : Fl_Box(x, y, w, h), frameColor_(color), paintInside_(std::move(paintInside)) {}

void FrameControl::draw() {
    fl_color(frameColor_);
    fl_rect(x(), y(), w(), h());
    if (paintInside_) {
        paintInside_(*this);
    }
}

ButtonControl::ButtonControl(int x, int y, int w, int h, bool isDefault)
    : Fl_Button(x, y, w, h), isDefault_(isDefault) {}

void ButtonControl::draw() {
    Fl_Button::draw();
    if (isDefault_) {
        fl_color(active_r() ? FL_BLACK : fl_inactive(FL_BLACK));
        fl_rect(x(), y(), w(), h());
    }
}

Rect WidgetPainter::clientRect() const {
    return {0, 0, widget_.w(), widget_.h()};
}

int WidgetPainter::textHeight(std::string_view) const {
    fl_font(kDialogFont, kDialogFontSize);
    return fl_height();
}

// Here x is the middle of the text and y the top of its line. Text 30 wide at x 50 starts at 35;
// at y 10, with height 16 and descent 3, its baseline is 23. The length is passed along because a
// string_view need not end in a null.
void WidgetPainter::drawTextOpaque(std::string_view text, int x, int y, const Rect& clip,
                                   Color foreground, Color background) {
    if (clip.width() <= 0 || clip.height() <= 0) {
        return;
    }
    int left = widget_.x();
    int top = widget_.y();
    fl_push_clip(left + clip.left, top + clip.top, clip.width(), clip.height());
    fl_color(background.red, background.green, background.blue);
    fl_rectf(left + clip.left, top + clip.top, clip.width(), clip.height());
    fl_font(kDialogFont, kDialogFontSize);
    fl_color(foreground.red, foreground.green, foreground.blue);
    int length = static_cast<int>(text.size());
    int width = static_cast<int>(fl_width(text.data(), length));
    fl_draw(text.data(), length, left + x - width / 2, top + y + fl_height() - fl_descent());
    fl_pop_clip();
}

// A doubled '&' is skipped as a pair, so "A&&B&C" gives 'c'. Null text and a lone '&' at the end
// both give 0.
char MnemonicOf(const char* text) {
    for (const char* at = text; at && *at; ++at) {
        if (*at == '&') {
            if (at[1] != '&') {
                return static_cast<char>(std::tolower(static_cast<unsigned char>(at[1])));
            }
            ++at;
        }
    }
    return 0;
}

}  // namespace platform::fltk
