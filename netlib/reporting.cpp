/*
 * Carries what happens in a transaction to the caller along two separate paths. Errors, status
 * texts and byte counts concern one session and pass through Tell, which picks that session's
 * receiver. Trace lines name no session: the switches in the library state choose both which kinds
 * are traced and where the lines go. Formatted texts are built in fixed stack buffers and cut to
 * fit.
 */
#include "netlib/reporting.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "netlib/bounded_text.h"
#include "netlib/error_texts.h"
#include "netlib/library_state.h"
#include "netlib/session.h"
#include "netlib/trovel32.h"

namespace trovel {
namespace {

constexpr size_t kMaxStatusFormat = 256;
constexpr size_t kMaxTraceFormat = 236;
constexpr char kTracePrefix[] = "Trovel.dll -->";
constexpr size_t kTraceTextSize = 512;

bool SwitchedOn(TraceKind kind) {
    const TraceSwitches& trace = Library().trace;
    switch (kind) {
        case TraceKind::kAlways:
            return true;
        case TraceKind::kTransactions:
            return trace.transactions != 0;
        case TraceKind::kSocket:
            return trace.socket != 0;
        case TraceKind::kDetails:
            // The two switches above take any nonzero value as on; this one needs exactly 1, so 2
            // leaves details off.
            return trace.details == 1;
    }
    return false;
}

// Whether anyone hears the session's progress.
bool Heard(const Session& session) {
    return session.progress || session.progressWindow;
}

void Tell(Session& session, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // A progress receiver takes precedence: with both set, the window gets nothing.
    if (session.progress) {
        session.progress(session.progressContext, message, wParam, lParam);
    } else if (session.progressWindow) {
        platform::SendWindowMessage(session.progressWindow, message, wParam, lParam);
    }
}

}  // namespace

int ReportError(Session& session, uint32_t id) {
    session.lastError = id;
    CopyText(session.errorText, ErrorText(id));
    Tell(session, TROVEL_ERROR_TEXT_MESSAGE, id, reinterpret_cast<intptr_t>(session.errorText));
    return 0;
}

void SetStatus(Session& session, const char* format, ...) {
    // The limit applies to the format, not to the result, which vsnprintf cuts at 511 characters.
    // Without a listener the formatting is skipped.
    if (strlen(format) > kMaxStatusFormat || !Heard(session)) {
        return;
    }
    // The window reads the text while the message is handled.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    Tell(session, TROVEL_STATUS_TEXT_MESSAGE, 0, reinterpret_cast<intptr_t>(text));
}

void ReportByteCount(Session& session, uint32_t byteCount) {
    Tell(session, TROVEL_BYTE_COUNT_MESSAGE, 0, static_cast<intptr_t>(byteCount));
}

int Trace(TraceKind kind, const char* format, ...) {
    // Tested before the switch, so an overlong format returns 0 even when its kind is off, whereas
    // a shorter one returns 1.
    if (strlen(format) > kMaxTraceFormat) {
        return 0;
    }
    if (!SwitchedOn(kind)) {
        return 1;
    }
    char text[kTraceTextSize];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    for (char* c = text; *c; ++c) {
        if (*c == '\n') {
            *c = ' ';
        }
    }
    // Fits the longest case: 14 prefix characters, a space, 511 of text and the terminator take
    // 527 of the 529 bytes.
    char line[kTraceTextSize + sizeof kTracePrefix + 2];
    snprintf(line, sizeof line, "%s %s", kTracePrefix, text);

    const TraceSwitches& trace = Library().trace;
    if (trace.toDebugger) {
        fprintf(stderr, "%s\n", line);
    }
    if (platform::WindowHandle window = trace.window) {
        // Posted with its own copy: the line is gone long before the window
        // gets to it.
        platform::PostWindowText(window, TROVEL_TRACE_LINE_MESSAGE, 0, line);
    }
    return 1;
}

}  // namespace trovel
