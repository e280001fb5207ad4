// The FLTK widgets that stand for the controls of a dialog template.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Pixmap.H>

#include <functional>
#include <string>

#include "platform/dialog.h"

namespace platform::fltk {

// The dialog font, in place of 8-point MS Sans Serif: Lato, whose letters
// are about as wide against its average character as that font's, so that
// labels fit the widths the templates give them (the system's sans-serif
// font stands in where Lato is not installed).
constexpr Fl_Font kDialogFont = FL_FREE_FONT;
constexpr char kDialogFontName[] = " Lato";
constexpr Fl_Fontsize kDialogFontSize = 13;

// The dialog font's average character width and its height, in pixels: what
// a dialog unit is measured in.
struct BaseUnits {
    int width;
    int height;
};
BaseUnits DialogBaseUnits();

// The picture of a registered icon, made once; null for an id without data.
Fl_Pixmap* IconImage(int id);

// A label: '&' underlines the mnemonic, other characters are drawn as they
// are. A single-line label is cut at its right edge; another one wraps its
// text when it is tall enough for two lines, and otherwise lets a text a
// little too wide for it run past its edge rather than lose its end.
// An edit field that shows a hint, greyed, while it is empty.
class EditControl : public Fl_Input {
  public:
    EditControl(int x, int y, int w, int h) : Fl_Input(x, y, w, h) {}
    void setHint(std::string hint);
    void draw() override;

  private:
    std::string hint_;
};

class LabelControl : public Fl_Box {
  public:
    LabelControl(int x, int y, int w, int h, bool singleLine);
    void draw() override;

  private:
    bool singleLine_;
};

// A frame with its title breaking the top edge.
class GroupBoxControl : public Fl_Box {
  public:
    GroupBoxControl(int x, int y, int w, int h);
    void draw() override;
};

// A black or gray rectangle that the dialog may paint inside.
class FrameControl : public Fl_Box {
  public:
    using PaintInside = std::function<void(FrameControl&)>;

    FrameControl(int x, int y, int w, int h, Fl_Color color, PaintInside paintInside);
    void draw() override;

  private:
    Fl_Color frameColor_;
    PaintInside paintInside_;
};

// A push button; the default one carries a dark outline.
class ButtonControl : public Fl_Button {
  public:
    ButtonControl(int x, int y, int w, int h, bool isDefault);
    void draw() override;
    bool isDefault() const { return isDefault_; }

  private:
    bool isDefault_;
};

// Draws on a widget in its own coordinates.
class WidgetPainter : public Painter {
  public:
    explicit WidgetPainter(Fl_Widget& widget) : widget_(widget) {}

    Rect clientRect() const override;
    int textHeight(std::string_view text) const override;
    void drawTextOpaque(std::string_view text, int x, int y, const Rect& clip, Color foreground,
                        Color background) override;

  private:
    Fl_Widget& widget_;
};

// The mnemonic letter of a text ('&' before it), lower-cased; 0 when none.
char MnemonicOf(const char* text);

}  // namespace platform::fltk
