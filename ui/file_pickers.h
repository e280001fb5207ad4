// The program's two file pickers, each with its filters and help topic.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"

namespace gtrx {

// Lets the person choose an existing file, with the filters of catalogue
// string 35 (1 text files, 2 programs, 3 all files). F1 in the picker shows
// help topic helpTopic. The chosen path, or nothing when they cancelled.
std::optional<std::string> BrowseOpenFile(int helpTopic, int filterIndex,
                                          platform::WindowHandle owner);
// Lets the person name a file to write, with the filters of catalogue string
// 36 (1 flat files, 2 text, 3 definition files, 4 log files, 5 all files);
// defaultExtension (without the dot, may be empty) is added to a name
// without one.
std::optional<std::string> BrowseSaveFile(int helpTopic, int filterIndex,
                                          const std::string& defaultExtension,
                                          platform::WindowHandle owner);

// The description and pattern pairs of a filter string whose last character
// separates its parts ("Text (*.txt)|*.txt|"); a description without its
// pattern is dropped.
std::vector<platform::FileFilter> ParseFilterString(std::string_view text);

}  // namespace gtrx
