// How the library tells its caller what happens: the last error, status
// texts and byte counts for the session's progress window (or the caller's
// progress receiver in its place), and trace lines.
#pragma once

#include <stdint.h>

namespace trovel {

class Session;

// Makes id the session's last error, loads its text and sends both to the
// progress window. Returns 0, so that a client can return it as its failure.
int ReportError(Session& session, uint32_t id);

// Formats a status text (printf-style) and sends it to the progress window.
void SetStatus(Session& session, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Sends the running byte count of the current receive to the progress window.
void ReportByteCount(Session& session, uint32_t byteCount);

// Which switch a trace line depends on.
enum class TraceKind { kAlways, kTransactions, kSocket, kDetails };

// Composes the trace line "Trovel.dll --> text" when kind's switch is on and
// sends it to the debug output (stderr) and the trace window as switched.
// Returns 0 when the format is too long to be traced, else 1.
int Trace(TraceKind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace trovel
