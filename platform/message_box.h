// Message boxes: a text with an icon, a caption and OK or Yes and No.
#pragma once

#include <stdint.h>

#include <string>

namespace platform {

// Buttons as the platform numbers them.
enum MessageButton : int {
    ButtonOk = 1,
    ButtonCancel = 2,
    ButtonYes = 6,
    ButtonNo = 7,
};

enum class MessageIcon { Information, Stop, Exclamation, Question };
enum class MessageButtons { Ok, YesNo };

struct MessageBoxRequest {
    uintptr_t owner = 0;  // a window handle; 0: the active window
    std::string text;     // "\r\n" and "\n" break lines
    std::string caption;  // empty: the platform's default caption, kDefaultCaption
    MessageIcon icon = MessageIcon::Stop;
    MessageButtons buttons = MessageButtons::Ok;
};

// The caption of a box that has none of its own.
inline constexpr char kDefaultCaption[] = "Error";

// Shows a modal box with the backend in force (platform/dialog.h) and
// returns the button pressed: ButtonOk for an OK box, ButtonYes or ButtonNo
// for a Yes/No box. Posted messages and timers keep being delivered while it
// is shown.
int ShowMessageBox(const MessageBoxRequest& box);

}  // namespace platform
