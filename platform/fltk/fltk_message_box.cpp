// Message boxes drawn with FLTK: the icon at the left, the text beside it,
// the buttons centred below.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

#include "platform/fltk/fltk_controls.h"
#include "platform/fltk/fltk_parts.h"

namespace platform::fltk {
namespace {

// The layout of the box, in pixels.
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kMaxTextWidth = 440;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 8;

// The platform's pictures of the four kinds of boxes.
class BoxIcon : public Fl_Widget {
  public:
    BoxIcon(int x, int y, MessageIcon icon) : Fl_Widget(x, y, kIconSize, kIconSize), icon_(icon) {}

    void draw() override {
        switch (icon_) {
            case MessageIcon::Stop:
                drawDisc(fl_rgb_color(200, 0, 0), FL_WHITE, "X");
                break;
            case MessageIcon::Exclamation:
                fl_color(fl_rgb_color(250, 210, 0));
                fl_polygon(x() + 16, y() + 1, x() + 31, y() + 30, x() + 1, y() + 30);
                fl_color(FL_BLACK);
                fl_loop(x() + 16, y() + 1, x() + 31, y() + 30, x() + 1, y() + 30);
                drawLetter("!", FL_BLACK, 6);
                break;
            case MessageIcon::Question:
                drawDisc(FL_WHITE, fl_rgb_color(0, 0, 200), "?");
                break;
            case MessageIcon::Information:
                drawDisc(FL_WHITE, fl_rgb_color(0, 0, 200), "i");
                break;
        }
    }

  private:
    void drawDisc(Fl_Color fill, Fl_Color ink, const char* letter) {
        fl_color(fill);
        fl_pie(x() + 1, y() + 1, kIconSize - 2, kIconSize - 2, 0, 360);
        // A white disc is outlined in the color of its letter, a colored one in black.
        fl_color(fill == FL_WHITE ? ink : FL_BLACK);
        fl_arc(x() + 1, y() + 1, kIconSize - 2, kIconSize - 2, 0, 360);
        drawLetter(letter, ink, 0);
    }

    // down moves the letter below the centre of the icon; the exclamation mark needs it, as the
    // triangle is widest at its foot.
    void drawLetter(const char* letter, Fl_Color ink, int down) {
        fl_font(FL_HELVETICA_BOLD, 20);
        fl_color(ink);
        fl_draw(letter, x(), y() + down, kIconSize, kIconSize, FL_ALIGN_CENTER, nullptr, 0);
    }

    MessageIcon icon_;
};

// The text as given: no '@' symbols, no '&' mnemonics.
class BoxText : public Fl_Widget {
  public:
    BoxText(int x, int y, int w, int h, std::string text)
        : Fl_Widget(x, y, w, h), text_(std::move(text)) {}

    void draw() override {
        // Must be the font ShowFltkMessageBox() measured with, or the lines would wrap differently
        // from the space reserved for them.
        fl_font(kDialogFont, kDialogFontSize);
        fl_color(FL_FOREGROUND_COLOR);
        fl_draw(text_.c_str(), x(), y(), w(), h(),
                FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP, nullptr, 0);
    }

  private:
    std::string text_;
};

// A box that stays open while answer is 0. Buttons, Return, Esc and the close box only store an
// answer, and the loop in ShowFltkMessageBox() ends when it sees one, so no button may stand for
// 0.
class MessageBoxWindow : public Fl_Double_Window {
  public:
    MessageBoxWindow(int w, int h, const char* caption, int escapeAnswer)
        : Fl_Double_Window(w, h, caption), escapeAnswer_(escapeAnswer) {
        callback([](Fl_Widget* window, void*) {
            auto* box = static_cast<MessageBoxWindow*>(window);
            box->answer = box->escapeAnswer_;
        });
    }

    int handle(int event) override {
        if (event == FL_KEYBOARD && Fl::event_key() == FL_Escape) {
            answer = escapeAnswer_;
            return 1;
        }
        if (event == FL_KEYBOARD &&
            (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            // Only the answer buttons carry a non-zero argument, which tells them from anything
            // else that has the focus. Otherwise Return gives the first button's answer.
            Fl_Widget* pressed = Fl::focus() && Fl::focus()->argument() ? Fl::focus() : buttons[0];
            answer = static_cast<int>(pressed->argument());
            return 1;
        }
        return Fl_Double_Window::handle(event);
    }

    // Filled in before the box is shown, as Return relies on the first entry. The window owns the
    // buttons.
    std::vector<Fl_Widget*> buttons;
    int answer = 0;

  private:
    int escapeAnswer_;
};

// Line ends as they are drawn.
std::string WithoutCarriageReturns(const std::string& text) {
    // "a\r\nb" becomes "a\nb", so that the carriage return is neither measured nor drawn.
    std::string out;
    for (char c : text) {
        if (c != '\r') {
            out += c;
        }
    }
    return out;
}

}  // namespace

bool IsMessageBoxWindow(const Fl_Window* window) {
    // The cast also gives null for a null window, so that case answers false.
    return dynamic_cast<const MessageBoxWindow*>(window) != nullptr;
}

// Measures the text, sizes the window around it, then runs a nested event loop and returns only
// when there is an answer.
int ShowFltkMessageBox(const MessageBoxRequest& box) {
    struct Choice {
        const char* label;
        int answer;
    };
    // The order matters: the first choice is the default button and takes the focus, and the last
    // is the answer for Esc and the close box. So Esc means No in a Yes/No box and OK in the
    // other.
    std::vector<Choice> choices{{"OK", ButtonOk}};
    if (box.buttons == MessageButtons::YesNo) {
        choices = {{"&Yes", ButtonYes}, {"&No", ButtonNo}};
    }
    std::string text = WithoutCarriageReturns(box.text);
    fl_font(kDialogFont, kDialogFontSize);
    // Goes in as the wrap limit and comes back as the width the text really takes.
    int textWidth = kMaxTextWidth;
    int textHeight = 0;
    fl_measure(text.c_str(), textWidth, textHeight, 0);
    // Two buttons take 2 * 88 - 8 = 168 pixels. With text 100 wide, the text side needs 56 + 100 +
    // 12 = 168 and the buttons 168 + 24 = 192, so the window is 192 wide.
    int buttonsWidth = static_cast<int>(choices.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    int textLeft = kMargin + kIconSize + kMargin;
    int width = std::max(textLeft + textWidth + kMargin, buttonsWidth + 2 * kMargin);
    // One 16-pixel line is shorter than the icon, so the buttons start at 12 + 32 + 12 + 4 = 60
    // and the window is 96 tall.
    int buttonsTop = kMargin + std::max(textHeight, kIconSize) + kMargin + 4;
    int height = buttonsTop + kButtonHeight + kMargin;

    std::string caption = box.caption.empty() ? kDefaultCaption : box.caption;
    // FLTK keeps the caption's pointer and not a copy, so the string must last while the window is
    // shown.
    auto* window = new MessageBoxWindow(width, height, caption.c_str(), choices.back().answer);
    // The window is the current group until end(), so it adopts and later deletes these widgets.
    new BoxIcon(kMargin, kMargin, box.icon);
    // Text shorter than the icon is centred against it: a 16-pixel line moves down by 8. Taller
    // text starts level with the icon.
    new BoxText(textLeft, kMargin + std::max(0, (kIconSize - textHeight) / 2), textWidth,
                textHeight, text);
    int left = (width - buttonsWidth) / 2;
    for (const Choice& choice : choices) {
        auto* button = new ButtonControl(left, buttonsTop, kButtonWidth, kButtonHeight,
                                         &choice == &choices.front());
        button->label(choice.label);
        button->labelfont(kDialogFont);
        button->labelsize(kDialogFontSize);
        button->argument(choice.answer);
        button->callback([](Fl_Widget* pressed, void*) {
            static_cast<MessageBoxWindow*>(pressed->window())->answer =
                static_cast<int>(pressed->argument());
        });
        window->buttons.push_back(button);
        left += kButtonWidth + kButtonGap;
    }
    window->end();
    Fl_Window* owner = OwnerWindow(box.owner, window);
    CenterOver(*window, owner);
    // Modality has to be set before show(), while KeepOver() follows it, once the window exists on
    // the display.
    window->set_modal();
    window->show();
    KeepOver(*window, owner);
    window->buttons.front()->take_focus();
    RunUntil([&] { return window->answer != 0; });
    // The answer is read out before the window is handed over for deletion.
    int answer = window->answer;
    window->hide();
    Fl::delete_widget(window);
    return answer;
}

}  // namespace platform::fltk
