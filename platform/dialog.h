// Dialogs: windows laid out from a template table and driven by a dialog
// procedure, in place of dialog resources and the platform's modal loop.
//
// A dialog is also a window of platform/window.h: its handle receives sent and
// posted messages, and its timers, through the same table. The procedure gets
// kInitDialogMessage before the dialog is first shown, kCommandMessage for
// every button pressed (Esc and the close box send kIdCancel, F1 kIdHelp),
// kTimerMessage for its timers, kPaintControlMessage when one of its frames is
// painted, and any other message sent or posted to its handle.
//
// What draws the dialogs is a DialogBackend: the headless one (in-memory
// controls, scripted answers; platform/headless_dialogs.h) unless another was
// installed, such as the FLTK one of platform/fltk/. Everything here belongs
// to the one user-interface thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"
#include "platform/window.h"

namespace platform {

constexpr uint32_t kInitDialogMessage = 0x0110;
constexpr uint32_t kCommandMessage = 0x0111;  // wParam: the command (control) id
// wParam: the frame's id; lParam: the Painter* to draw with, valid during the call.
constexpr uint32_t kPaintControlMessage = 0x002B;

// Command ids the platform itself sends.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;  // Esc, the close box
constexpr int kIdHelp = 300;  // F1
// The id of controls that are never looked up (labels, frames).
constexpr int kNoId = -1;

enum class ControlKind {
    PushButton,
    DefaultPushButton,  // pressed by Return unless another button has the focus
    RadioButton,        // chosen when clicked; the others of its group are cleared
    CheckBox,           // toggled when clicked
    Edit,               // one line of text
    Label,
    GroupBox,    // a frame with a title
    BlackFrame,  // a frame the dialog may paint inside
    GrayFrame,   // the same, in gray
    Icon,
};

enum ControlStyle : uint32_t {
    ControlGroupStart = 1 << 0,  // a radio button that starts a new group
    ControlDisabled = 1 << 1,
    ControlHidden = 1 << 2,
    ControlAutoScroll = 1 << 3,  // an edit whose text scrolls past its width
    ControlRightAlign = 1 << 4,  // an edit whose text keeps its end in view
    ControlSingleLine = 1 << 5,  // a label cut at its right edge instead of wrapped
};

// One control. Positions and sizes are in dialog units: a quarter of the
// dialog font's average character width across, an eighth of its height down.
struct ControlTemplate {
    int id;  // kNoId for controls that are never looked up
    ControlKind kind;
    const char* text;  // '&' marks the next letter as the control's mnemonic
    int x, y, width, height;
    uint32_t style = 0;
    int icon = 0;  // ControlKind::Icon: the icon shown at first
};

enum DialogStyle : uint32_t {
    DialogCaption = 1 << 0,     // a title bar
    DialogSystemMenu = 1 << 1,  // with a close box
    DialogMinimizeBox = 1 << 2,
    DialogModalFrame = 1 << 3,  // a raised frame
};

// One dialog resource. Controls are listed in tab order; a lookup by id finds
// the first control with that id.
struct DialogTemplate {
    int id;
    const char* title;
    uint32_t style;
    int x, y, width, height;  // dialog units, from the owner's top left (else the screen's)
    std::vector<ControlTemplate> controls;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

struct Color {
    uint8_t red, green, blue;
    bool operator==(const Color&) const = default;
};

// Drawing inside a frame control, in pixels from its top left.
class Painter {
  public:
    virtual ~Painter() = default;
    virtual Rect clientRect() const = 0;
    virtual int textHeight(std::string_view text) const = 0;
    // Fills clip with background and draws text in foreground over it, with
    // the top centre of the text at x, y; nothing outside clip.
    virtual void drawTextOpaque(std::string_view text, int x, int y, const Rect& clip,
                                Color foreground, Color background) = 0;
};

// One open dialog. Operations on an id the template does not hold, or on a
// dialog already destroyed, do nothing (and read as empty, unchecked,
// disabled, hidden).
class Dialog {
  public:
    virtual ~Dialog() = default;

    WindowHandle handle() const { return handle_; }
    int templateId() const { return templateId_; }

    virtual std::string text(int id) const = 0;
    virtual void setText(int id, std::string_view text) = 0;
    virtual bool checked(int id) const = 0;
    virtual void setChecked(int id, bool checked) = 0;
    virtual bool enabled(int id) const = 0;
    virtual void enable(int id, bool enabled) = 0;
    virtual bool visible(int id) const = 0;
    virtual void showControl(int id, bool shown) = 0;
    // The control with the keyboard focus; kNoId when none has it.
    virtual int focused() const = 0;
    virtual void focus(int id) = 0;
    // Selects the whole text of an edit.
    virtual void selectAll(int id) = 0;
    // Puts an edit's caret after its last character, scrolling the end into view.
    virtual void moveCaretToEnd(int id) = 0;
    // Lets no more than maximum characters be typed into edit id; text the
    // program sets is not cut.
    virtual void limitText(int id, size_t maximum) = 0;
    // A hint that edit id shows, greyed, while it is empty: what to type
    // there, never its text.
    virtual void setHint(int id, std::string_view hint) = 0;
    virtual void setIcon(int id, int icon) = 0;
    // Marks a control for painting; repaint() paints it.
    virtual void invalidate(int id) = 0;
    // Paints what changed now rather than at the next pass of the message pump.
    virtual void repaint() = 0;

    // The window on the screen, in pixels.
    virtual Rect frame() const = 0;
    virtual void move(int left, int top) = 0;
    virtual void showWindow(bool shown) = 0;

    // A modal dialog leaves its loop with result; a modeless one is destroyed.
    void end(intptr_t result);
    bool ended() const { return ended_; }
    intptr_t result() const { return result_; }

    // Sends the command to the procedure now, as a pressed button does.
    void command(int id);
    // Queues it for the message pump, as the F1 key does.
    void postCommand(int id);

  protected:
    explicit Dialog(const DialogTemplate& dialogTemplate) : templateId_(dialogTemplate.id) {}

    // The backend takes the window off the screen for good. Called once, by
    // DestroyDialog; the object may live on while a procedure still runs.
    virtual void destroyWindow() = 0;

  private:
    friend class DialogRegistry;

    WindowHandle handle_ = 0;
    int templateId_;
    bool modal_ = false;
    bool ended_ = false;
    intptr_t result_ = 0;
};

using DialogProcedure =
    std::function<intptr_t(Dialog& dialog, uint32_t message, uintptr_t wParam, intptr_t lParam)>;

// Runs a modal dialog: creates it, sends kInitDialogMessage, shows it and
// delivers messages until the procedure ends it; returns the value it ended
// with. The dialog is destroyed before the call returns.
intptr_t RunModalDialog(const DialogTemplate& dialogTemplate, WindowHandle owner,
                        DialogProcedure procedure);
// Creates a modeless dialog, sends kInitDialogMessage and shows it; returns
// its handle. It lives until DestroyDialog (or its own end()).
WindowHandle CreateModelessDialog(const DialogTemplate& dialogTemplate, WindowHandle owner,
                                  DialogProcedure procedure);
// The open dialog of handle, or null.
Dialog* FindDialog(WindowHandle handle);
// Takes the dialog off the screen and forgets its handle, with its posted
// messages and timers. A procedure running at that moment finishes normally.
void DestroyDialog(WindowHandle handle);

// Moves the dialog to the centre of the screen, keeping its size.
void CenterWindow(Dialog& dialog);

// Icons are registered by id as XPM data (which must live as long as the
// program); an id without data shows nothing.
void RegisterIcon(int id, const char* const* xpm);
const char* const* IconData(int id);
// The icon of every dialog's title bar from now on.
void SetDialogClassIcon(int id);

enum class Key { Return, Escape, F1 };
// Whether F1 turns into kIdHelp for the dialog it is pressed in: only with
// the help key hook on, and without Ctrl or Shift. In a message box F1 is
// never turned.
bool IsHelpKey(Key key, bool ctrl, bool shift);
void SetHelpKeyHook(bool installed);

// One filter of a file picker: "Text Files (*.txt)" and "*.txt". A pattern
// may hold several globs separated by ';'.
struct FileFilter {
    std::string description;
    std::string pattern;
};

struct FilePickerRequest {
    WindowHandle owner = 0;
    bool save = false;  // Save As: any name; Open: an existing file only
    std::string title;
    std::vector<FileFilter> filters;
    int filterIndex = 1;           // the filter chosen at first, from 1
    std::string defaultExtension;  // without the dot; added to a name that has none
    std::function<void()> onHelp;  // F1 in the picker
};

// Lets the person choose a file, starting in the current directory; the
// chosen path (with the default extension added to a file name that has no
// '.'), or nothing when they cancelled.
std::optional<std::string> ChooseFile(const FilePickerRequest& request);

// What draws dialogs, message boxes and file pickers.
class DialogBackend {
  public:
    virtual ~DialogBackend() = default;

    // A new dialog with every control of the template, not yet shown.
    virtual std::shared_ptr<Dialog> createDialog(const DialogTemplate& dialogTemplate,
                                                 WindowHandle owner) = 0;
    // Shows a modeless dialog.
    virtual void showModeless(Dialog& dialog) = 0;
    // Shows a modal dialog and delivers messages until it has ended.
    virtual void runModal(Dialog& dialog) = 0;
    virtual int showMessageBox(const MessageBoxRequest& box) = 0;
    // The chosen path as the person gave it, or nothing.
    virtual std::optional<std::string> chooseFile(const FilePickerRequest& request) = 0;
    virtual Rect screen() const = 0;
    virtual void setClassIcon(int id) = 0;
};

// The backend in force; a headless one until SetDialogBackend installs
// another, which must outlive its installation. nullptr restores the
// headless one.
DialogBackend& CurrentDialogBackend();
void SetDialogBackend(DialogBackend* backend);

// Pixels from dialog units, for a font whose average character is
// baseWidth pixels wide and baseHeight pixels high.
int DialogUnitsToPixelsX(int units, int baseWidth);
int DialogUnitsToPixelsY(int units, int baseHeight);

// The controls of the radio group that control index belongs to, as indexes
// into the template's controls.
std::vector<size_t> RadioGroupOf(const DialogTemplate& dialogTemplate, size_t index);

}  // namespace platform
