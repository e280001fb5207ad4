// What the pieces of the FLTK backend share among themselves.
#pragma once

#include <FL/Fl_Window.H>

#include <functional>
#include <optional>
#include <string>

#include "platform/dialog.h"

namespace platform::fltk {

// Delivers FLTK events and window messages until done() holds: the modal
// loop of dialogs, message boxes and pickers.
void RunUntil(const std::function<bool()>& done);

int ShowFltkMessageBox(const MessageBoxRequest& box);
bool IsMessageBoxWindow(const Fl_Window* window);

// The window that a box or dialog of owner belongs to: the owner's dialog
// when it is on the screen, else the active window other than except; null
// when there is none.
Fl_Window* OwnerWindow(WindowHandle owner, const Fl_Window* except);
// Tells the window manager that window (shown) belongs to owner (may be null).
void KeepOver(Fl_Window& window, Fl_Window* owner);
// Places window at the centre of owner, or of the screen when owner is null,
// within the screen.
void CenterOver(Fl_Window& window, const Fl_Window* owner);

std::optional<std::string> ChooseFltkFile(const FilePickerRequest& request);
// Asks the open file picker for its help; false when none is open.
bool ShowPickerHelp();

}  // namespace platform::fltk
