#include "netlib/cso_dialog.h"

#include <algorithm>
#include <exception>
#include <string>

#include "netlib/library_state.h"
#include "netlib/reporting.h"
#include "platform/dialog.h"

namespace trovel {
namespace {

const platform::DialogTemplate& CsoDialog() {
    using platform::ControlKind;
    static const platform::DialogTemplate dialog{
        kCsoDialogId,
        "CSO Lookup",
        platform::DialogCaption | platform::DialogSystemMenu | platform::DialogModalFrame,
        0,
        0,
        185,
        66,
        {
            {platform::kNoId, ControlKind::Label, "Query", 20, 4, 34, 10},
            {kCsoQueryField, ControlKind::Edit, "", 20, 16, 148, 14, platform::ControlAutoScroll},
            {platform::kIdOk, ControlKind::DefaultPushButton, "OK", 25, 40, 50, 14},
            {platform::kIdCancel, ControlKind::PushButton, "Cancel", 100, 40, 50, 14},
        }};
    return dialog;
}

// The query goes into a protocol line: a line break pasted into the field
// would end it and send the rest as commands of their own, so every control
// character becomes a blank.
std::string QueryFrom(std::string text) {
    // The field's own limit covers typing; this cut keeps the length rule for text set in another
    // way. The min matters, as resize would pad a shorter text with null characters.
    text.resize(std::min(text.size(), kMaxCsoQueryLength));
    for (char& c : text) {
        // Where char is signed, bytes above 127 are negative and would count as control characters
        // without the cast.
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < ' ' || byte == 0x7f) {
            c = ' ';
        }
    }
    return text;
}

void InitDialog(platform::Dialog& dialog) {
    platform::CenterWindow(dialog);
    dialog.limitText(kCsoQueryField, kMaxCsoQueryLength);
    dialog.setText(kCsoQueryField, CsoQuery());
    // Typing replaces the last query; End keeps it for changing.
    dialog.focus(kCsoQueryField);
    dialog.selectAll(kCsoQueryField);
}

}  // namespace

bool AskCsoQuery() {
    try {
        return platform::RunModalDialog(
                   CsoDialog(), 0,
                   [](platform::Dialog& dialog, uint32_t message, uintptr_t wParam, intptr_t) {
                       return CsoDialogProcedure(dialog.handle(), message, wParam);
                   }) == 1;
    } catch (const std::exception& error) {
        // An exception from the dialog counts as a cancel and goes no further than the trace.
        Trace(TraceKind::kAlways, "CSO query dialog not shown: %s", error.what());
        return false;
    }
}

std::string CsoQuery() {
    return Library().settings.csoQuery();
}

intptr_t CsoDialogProcedure(platform::WindowHandle handle, uint32_t message, uintptr_t wParam) {
    platform::Dialog* dialog = platform::FindDialog(handle);
    if (!dialog) {
        return 0;
    }
    if (message == platform::kInitDialogMessage) {
        InitDialog(*dialog);
        return 1;
    }
    if (message != platform::kCommandMessage) {
        return 0;
    }
    switch (wParam) {
        case platform::kIdOk:
            Library().settings.setCsoQuery(QueryFrom(dialog->text(kCsoQueryField)));
            dialog->end(1);
            return 1;
        case platform::kIdCancel:
            dialog->end(0);
            return 1;
        default:
            return 0;
    }
}

}  // namespace trovel
