/*
 * Builds a file picker request from catalogue texts and runs it. The open and save functions
 * differ in the filter string, the save flag and the default extension they pass to the shared
 * Browse.
 */
#include "ui/file_pickers.h"

#include "engine/message_catalogue.h"
#include "engine/run_messages.h"
#include "ui/help_link.h"

namespace gtrx {
namespace {

std::optional<std::string> Browse(bool save, int filterId, int helpTopic, int filterIndex,
                                  const std::string& defaultExtension,
                                  platform::WindowHandle owner) {
    platform::FilePickerRequest request;
    request.owner = owner;
    request.save = save;
    request.title = FormatMessage(IdBrowseTitle, {}, kBoxTextLimit);
    request.filters = ParseFilterString(FormatMessage(filterId, {}, kBoxTextLimit));
    request.filterIndex = filterIndex;
    request.defaultExtension = defaultExtension;
    // The topic is captured by value, so the callback does not depend on this function's
    // parameter.
    request.onHelp = [helpTopic] { ShowHelpTopic(helpTopic); };
    return platform::ChooseFile(request);
}

}  // namespace

std::optional<std::string> BrowseOpenFile(int helpTopic, int filterIndex,
                                          platform::WindowHandle owner) {
    return Browse(false, IdOpenFilters, helpTopic, filterIndex, "", owner);
}

std::optional<std::string> BrowseSaveFile(int helpTopic, int filterIndex,
                                          const std::string& defaultExtension,
                                          platform::WindowHandle owner) {
    return Browse(true, IdSaveFilters, helpTopic, filterIndex, defaultExtension, owner);
}

std::vector<platform::FileFilter> ParseFilterString(std::string_view text) {
    std::vector<platform::FileFilter> filters;
    if (text.empty()) {
        return filters;
    }
    // The string names its own separator, so patterns may use any other character.
    char separator = text.back();
    std::vector<std::string> parts;
    for (size_t at = 0; at < text.size();) {
        // The last character is the separator, so this search succeeds and end is a valid
        // position.
        size_t end = text.find(separator, at);
        parts.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    // Steps through complete pairs: "A|*.a|B|" gives three parts, so A is kept and B, lacking a
    // pattern, is not.
    for (size_t at = 0; at + 1 < parts.size(); at += 2) {
        filters.push_back({parts[at], parts[at + 1]});
    }
    return filters;
}

}  // namespace gtrx
