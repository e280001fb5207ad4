// Presenting messages: in the run log, in boxes, and for raised errors.
#pragma once

#include <string>
#include <string_view>

#include "engine/front_end.h"
#include "engine/message_catalogue.h"
#include "foundation/error.h"

namespace gtrx {

struct RetrievalRun;

// Run messages are formatted into at most this many bytes, boxes into
// kBoxTextLimit.
inline constexpr size_t kRunMessageLimit = 2047;
inline constexpr size_t kBoxTextLimit = 1023;

// Formats catalogue message id and appends it to the run's log; with showBox
// also shows it in an OK box owned by the active window: information boxes
// captioned "Information" for ids 5, 29 and 30, error boxes with the
// platform's caption for the rest. Id 0 or an id not in the catalogue does
// nothing. A log that cannot be written keeps its failure (RunLog).
void ReportRunMessage(RetrievalRun& run, bool showBox, int id, MessageArgs args = {});

// Appends text (not the catalogue's: the network library's error texts, say)
// and CR LF to the run's log when it is open, its control bytes escaped.
void AppendLogLine(RetrievalRun& run, std::string_view text);

// Logs text, a reason the fetch in progress failed as the network library or
// a server gave it, as AppendLogLine does, unless the run's problems of
// that fetch are muted (fetchProblemsMuted).
void LogFetchProblem(RetrievalRun& run, std::string_view text);

// While it lives, with mute, keeps the network library's words about the
// fetch in progress out of the log and off the screen (fetchProblemsMuted).
class MutedFetch {
  public:
    MutedFetch(RetrievalRun& run, bool mute);
    ~MutedFetch();
    MutedFetch(const MutedFetch&) = delete;
    MutedFetch& operator=(const MutedFetch&) = delete;

  private:
    RetrievalRun& run_;
};

// Shows catalogue message id in a box that never reaches the log: Yes/No
// with the exclamation icon when askYesNo, else OK with the stop icon;
// captioned "Warning" for ids 31, 37, 84 and 92. owner 0 is the active window.
// Returns the button pressed; ButtonYes without showing anything for id 0.
int ShowMessage(FrontEnd& frontEnd, OwnerWindow owner, bool askYesNo, int id,
                MessageArgs args = {});

// A Yes/No question captioned "Question"; ButtonYes at once for id 0.
int AskQuestion(FrontEnd& frontEnd, OwnerWindow owner, int id, MessageArgs args = {});

// Reports a raised error in a box and the log with the catalogue message of
// its kind; text (empty when none) names the file or URL, followed by the
// system's reason in brackets when systemError is not 0. Kind Cancelled
// reports nothing.
void ReportErrorKind(RetrievalRun& run, std::string_view text, ErrorKind kind, int systemError = 0);

// The text that ReportErrorKind shows for kind and text; empty for Cancelled.
std::string FormatErrorKind(ErrorKind kind, std::string_view text);

}  // namespace gtrx
