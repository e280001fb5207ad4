// File pickers: FLTK's file chooser with the caller's filters.
#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Input_.H>
#include <FL/filename.H>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/fltk/fltk_parts.h"

namespace platform::fltk {
namespace {

// The help of the picker that is open, or null.
const std::function<void()>* openPickerHelp = nullptr;

// A filter's globs as the chooser matches them: "*.*" (any name, on the
// platform the filters come from) becomes "*", and "a;b" becomes "{a,b}".
std::string ChooserGlob(const std::string& pattern) {
    std::string globs;
    size_t count = 0;
    for (size_t at = 0; at <= pattern.size(); ++count) {
        size_t end = std::min(pattern.find(';', at), pattern.size());
        std::string glob = pattern.substr(at, end - at);
        globs += (count ? "," : "") + (glob == "*.*" ? std::string("*") : glob);
        at = end + 1;
    }
    return count > 1 ? "{" + globs + "}" : globs;
}

// "Description (glob)" entries separated by tabs, the chooser's filter list.
std::string ChooserFilters(const std::vector<FileFilter>& filters) {
    std::string list;
    for (const FileFilter& filter : filters) {
        std::string name = filter.description.substr(0, filter.description.rfind(" ("));
        list += (list.empty() ? "" : "\t") + name + " (" + ChooserGlob(filter.pattern) + ")";
    }
    return list;
}

// What a path typed after the folder that the name field holds means, as in
// a shell: a "/" typed there starts again at the root ("/home/me//tmp/a"
// is "/tmp/a"), and "~/" at the home folder.
std::string RestartedPath(const std::string& text) {
    size_t root = text.rfind("//");
    size_t home = text.rfind("/~/");
    if (home != std::string::npos && (root == std::string::npos || home > root)) {
        const char* folder = std::getenv("HOME");
        return std::string(folder ? folder : "") + text.substr(home + 2);
    }
    return root == std::string::npos ? text : text.substr(root + 1);
}

// The name field's own handling of what is typed. Run on every key, it
// rewrites the field under the caret (FLTK 1.3 garbles what is typed so), so
// it runs only for Return, which chooses the path.
Fl_Callback* chooserNameCallback = nullptr;

void OnNameTyped(Fl_Widget* widget, void* data) {
    auto* name = static_cast<Fl_Input_*>(widget);
    std::string text = name->value();
    if (std::string restarted = RestartedPath(text); restarted != text) {
        name->value(restarted.c_str());
        name->position(name->size());
    }
    if (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) {
        chooserNameCallback(widget, data);
    }
}

// The chooser opens with its folder ("/home/me/") selected in the name
// field, so that a name typed at once would replace it; and FLTK 1.3 garbles a
// relative name typed there (each letter lands before the folder it adds).
// With the caret after the folder instead, what is typed completes the path,
// and a whole path typed there replaces it.
void PrepareNameField() {
    auto* name = dynamic_cast<Fl_Input_*>(Fl::focus());
    if (!name) {
        return;
    }
    std::string folder = name->value();
    if (!folder.empty() && folder.back() != '/' && fl_filename_isdir(folder.c_str())) {
        name->value((folder + "/").c_str());
    }
    name->position(name->size());
    if (name->callback() != OnNameTyped) {
        chooserNameCallback = name->callback();
        name->callback(OnNameTyped, name->user_data());
    }
}

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::optional<std::string> ChooseFltkFile(const FilePickerRequest& request) {
    char directory[PATH_MAX];
    if (!getcwd(directory, sizeof directory)) {
        directory[0] = '\0';
    }
    std::string filters = ChooserFilters(request.filters);
    Fl_File_Chooser chooser(directory, filters.c_str(),
                            request.save ? Fl_File_Chooser::CREATE : Fl_File_Chooser::SINGLE,
                            request.title.c_str());
    if (request.filterIndex >= 1 &&
        request.filterIndex <= static_cast<int>(request.filters.size())) {
        chooser.filter_value(request.filterIndex - 1);
    }
    const std::function<void()>* outerHelp = openPickerHelp;
    openPickerHelp = &request.onHelp;
    std::optional<std::string> chosen;
    for (;;) {
        chooser.show();
        PrepareNameField();
        RunUntil([&] { return !chooser.shown(); });
        if (chooser.count() == 0 || !chooser.value() || !*chooser.value()) {
            break;
        }
        std::string path = chooser.value();
        if (request.save || IsFile(path)) {
            chosen = path;
            break;
        }
        MessageBoxRequest notFound;
        notFound.caption = request.title;
        notFound.icon = MessageIcon::Exclamation;
        notFound.text = path + "\nFile not found.\nPlease verify the correct file name was given.";
        ShowFltkMessageBox(notFound);
    }
    openPickerHelp = outerHelp;
    return chosen;
}

bool ShowPickerHelp() {
    if (!openPickerHelp || !*openPickerHelp) {
        return false;
    }
    (*openPickerHelp)();
    return true;
}

}  // namespace platform::fltk
