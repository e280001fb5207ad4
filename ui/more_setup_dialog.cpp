/*
 * Edits the link bounds, cookies and header lines of the settings in one modal dialog. Opening it
 * turns the stored lists, one entry a line, into single-line fields with JoinedLines; OK cuts them
 * back into lines with SplitField and checks them before the first setting is written. The dialog
 * object lives in RunMoreSetupDialog for as long as the modal call runs, and works directly on the
 * caller's settings.
 */
#include "ui/more_setup_dialog.h"

#include <algorithm>

#include "engine/header_lines.h"
#include "engine/run_messages.h"
#include "engine/run_scope.h"
#include "ui/dialog_fields.h"
#include "ui/dialog_templates.h"
#include "ui/file_pickers.h"
#include "ui/help_link.h"

namespace gtrx {
namespace {

using namespace more_setup_dialog;

constexpr int kAllFilesFilter = 3;

class MoreSetupDialog {
  public:
    MoreSetupDialog(JobSettings& settings, FrontEnd& frontEnd)
        : settings_(settings), frontEnd_(frontEnd) {}

    intptr_t onMessage(platform::Dialog& dialog, uint32_t message, uintptr_t wParam) {
        if (message == platform::kInitDialogMessage) {
            show(dialog);
        } else if (message == platform::kCommandMessage) {
            onCommand(dialog, static_cast<int>(wParam));
        }
        return 0;
    }

  private:
    void show(platform::Dialog& dialog) {
        dialog.setChecked(kNoParent, settings_.no_parent != 0);
        dialog.setChecked(kSitemap, settings_.sitemap != 0);
        dialog.setText(kInclude, JoinedLines(settings_.include, " "));
        dialog.setText(kExclude, JoinedLines(settings_.exclude, " "));
        dialog.setText(kCookies, settings_.cookies);
        dialog.setText(kHeaders, JoinedLines(settings_.headers, " | "));
        dialog.focus(kNoParent);
    }

    void onCommand(platform::Dialog& dialog, int id) {
        switch (id) {
            case platform::kIdOk:
                if (store(dialog)) {
                    dialog.end(platform::kIdOk);
                }
                break;
            case platform::kIdCancel:
                dialog.end(platform::kIdCancel);
                break;
            case platform::kIdHelp:
                ShowHelpTopic(IdHelpSettingUp);
                break;
            case kCookiesBrowse:
                if (std::optional<std::string> path =
                        BrowseOpenFile(IdHelpSettingUp, kAllFilesFilter, dialog.handle())) {
                    dialog.setText(kCookies, *path);
                }
                break;
            default:
                break;
        }
    }

    // The patterns of field, or none after refusing the first bad one.
    std::optional<std::string> patterns(platform::Dialog& dialog, int field) {
        // Doubled blanks do no harm: "a  b" cut at ' ' has an empty middle part, which SplitField
        // skips, so PatternError gets the two lines "a" and "b".
        std::string lines = SplitField(ReadField(dialog, field), ' ');
        if (std::optional<std::string> error = RunScope::PatternError(lines)) {
            RejectField(frontEnd_, dialog, field, IdPatternError, {*error});
            return std::nullopt;
        }
        return lines;
    }

    // Works in two halves: every check comes first and every assignment last, so a false return
    // leaves the settings as they were and the dialog open.
    bool store(platform::Dialog& dialog) {
        std::optional<std::string> include = patterns(dialog, kInclude);
        // The exclude field is read only once include has passed, so one press of OK refuses one
        // field at most. An empty exclude therefore stands for a failure in either field.
        std::optional<std::string> exclude = include ? patterns(dialog, kExclude) : std::nullopt;
        if (!exclude) {
            return false;
        }
        std::string headers = SplitField(ReadField(dialog, kHeaders), '|');
        // Views each line in place. On the last line find gives npos, and substr then takes all
        // that is left.
        for (std::string_view rest = headers; !rest.empty();) {
            std::string_view line = rest.substr(0, rest.find('\n'));
            if (std::optional<std::string> error = HeaderLineError(line)) {
                RejectField(frontEnd_, dialog, kHeaders, IdHeaderLineError, {line, *error});
                return false;
            }
            // Drops the line together with its line break. The last line has no break, and
            // remove_prefix must not go past the end: for "A: 1" the count is min(5, 4), which
            // empties rest and ends the loop.
            rest.remove_prefix(std::min(line.size() + 1, rest.size()));
        }
        settings_.no_parent = dialog.checked(kNoParent) ? 1 : 0;
        settings_.sitemap = dialog.checked(kSitemap) ? 1 : 0;
        settings_.include = *include;
        settings_.exclude = *exclude;
        settings_.cookies = ReadField(dialog, kCookies);
        settings_.headers = headers;
        return true;
    }

    JobSettings& settings_;
    FrontEnd& frontEnd_;
};

}  // namespace

// The separator goes in front of each kept line but the first, so none leads or trails: "a\n\nb"
// with " " gives "a b". Empty lines add nothing.
std::string JoinedLines(std::string_view lines, std::string_view separator) {
    std::string joined;
    while (!lines.empty()) {
        size_t end = std::min(lines.find('\n'), lines.size());
        if (end > 0) {
            joined.append(joined.empty() ? "" : separator).append(lines.substr(0, end));
        }
        lines.remove_prefix(std::min(end + 1, lines.size()));
    }
    return joined;
}

// The reverse of JoinedLines for one separator: "A: 1 | B: 2" cut at '|' gives "A: 1\nB: 2".
// Blanks inside a part stay, and no line break follows the last line.
std::string SplitField(std::string_view text, char separator) {
    std::string lines;
    while (!text.empty()) {
        size_t end = std::min(text.find(separator), text.size());
        std::string_view part = text.substr(0, end);
        size_t first = part.find_first_not_of(" \t");
        // npos means that the part is empty or all blanks, and it is skipped. Past this test a
        // non-blank character exists, so the search from the end must find one too.
        if (first != std::string_view::npos) {
            // For " B: 2" first is 1 and the last non-blank is at 4, so the length is 4 - 1 + 1 =
            // 4 and the part becomes "B: 2".
            part = part.substr(first, part.find_last_not_of(" \t") - first + 1);
            lines.append(lines.empty() ? "" : "\n").append(part);
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// The callback holds more by reference, which is valid because the modal call lasts as long as the
// dialog.
void RunMoreSetupDialog(JobSettings& settings, FrontEnd& frontEnd, platform::WindowHandle owner) {
    MoreSetupDialog more(settings, frontEnd);
    platform::RunModalDialog(MoreSetupDialogTemplate(), owner,
                             [&more](platform::Dialog& dialog, uint32_t message, uintptr_t wParam,
                                     intptr_t) { return more.onMessage(dialog, message, wParam); });
}

}  // namespace gtrx
