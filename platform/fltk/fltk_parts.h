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

std::optional<std::string> ChooseFltkFile(const FilePickerRequest& request);
// Asks the open file picker for its help; false when none is open.
bool ShowPickerHelp();

}  // namespace platform::fltk
