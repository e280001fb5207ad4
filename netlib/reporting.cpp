/*
 * Sends errors, status texts and byte counts to the progress window, and trace lines to stderr or
 * the trace window, as the switches in Library() say. Texts are built in static buffers that the
 * next call overwrites, so calls must not overlap and a receiver that needs a text later must copy
 * it.
 */
#include "netlib/reporting.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "netlib/bounded_text.h"
#include "netlib/error_texts.h"
#include "netlib/library_state.h"
#include "netlib/trovel32.h"

namespace trovel {
namespace {

constexpr size_t kMaxStatusFormat = 256;
constexpr size_t kMaxTraceFormat = 236;
constexpr char kTracePrefix[] = "Trovel.dll -->";

char statusText[512];
char traceText[512];
// Holds the longest line uncut: 14 bytes of prefix, a blank, 511 of text and the terminator make
// 527 of its 529 bytes.
char traceLine[sizeof traceText + sizeof kTracePrefix + 2];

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
            // Details need exactly 1, while the other switches take any value but 0.
            return trace.details == 1;
    }
    return false;
}

}  // namespace

// Records the error even when no window is set. The constant 0 lets callers report and fail in one
// return statement.
int ReportError(uint32_t id) {
    LibraryState& library = Library();
    library.lastError = id;
    CopyText(library.errorText, ErrorText(id));
    if (library.progressWindow) {
        platform::SendWindowMessage(library.progressWindow, TROVEL_ERROR_TEXT_MESSAGE, id,
                                    reinterpret_cast<intptr_t>(library.errorText));
    }
    return 0;
}

void SetStatus(const char* format, ...) {
    // The limit applies to the format alone; the expanded text is cut to 511 bytes by vsnprintf.
    // An overlong format leaves the window's former text in place.
    if (strlen(format) > kMaxStatusFormat) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(statusText, sizeof statusText, format, arguments);
    va_end(arguments);
    if (Library().progressWindow) {
        platform::SendWindowMessage(Library().progressWindow, TROVEL_STATUS_TEXT_MESSAGE, 0,
                                    reinterpret_cast<intptr_t>(statusText));
    }
}

void ReportByteCount(uint32_t byteCount) {
    if (Library().progressWindow) {
        platform::SendWindowMessage(Library().progressWindow, TROVEL_BYTE_COUNT_MESSAGE, 0,
                                    static_cast<intptr_t>(byteCount));
    }
}

// Returns 0 only for an overlong format; a line whose kind is switched off still gives 1. The
// length is tested first, so such a format gives 0 even with tracing off.
int Trace(TraceKind kind, const char* format, ...) {
    if (strlen(format) > kMaxTraceFormat) {
        return 0;
    }
    if (!SwitchedOn(kind)) {
        return 1;
    }
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(traceText, sizeof traceText, format, arguments);
    va_end(arguments);
    // Line feeds become blanks so that one call stays one trace line, even when the text came from
    // a command ending in CR LF; the CR remains.
    for (char* c = traceText; *c; ++c) {
        if (*c == '\n') {
            *c = ' ';
        }
    }
    snprintf(traceLine, sizeof traceLine, "%s %s", kTracePrefix, traceText);

    const TraceSwitches& trace = Library().trace;
    if (trace.toDebugger) {
        fprintf(stderr, "%s\n", traceLine);
    }
    if (trace.window) {
        // Posted with its own copy: the line buffer changes with the next line,
        // long before the window gets to it.
        platform::PostWindowText(trace.window, TROVEL_TRACE_LINE_MESSAGE, 0, traceLine);
    }
    return 1;
}

}  // namespace trovel
