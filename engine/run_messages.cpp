/*
 * Turns message ids and error kinds into log lines and boxes. ReportRunMessage formats a message
 * once for the log and, if asked, a box; ReportErrorKind picks the id for a kind and goes through
 * it. ShowMessage and AskQuestion only ask the front end and return the button. Text from
 * elsewhere enters through AppendLogLine, or through LogFetchProblem, which obeys the flag that
 * MutedFetch sets on the run.
 */
#include "engine/run_messages.h"

#include <cstring>

#include "engine/retrieval_run.h"
#include "foundation/control_bytes.h"

namespace gtrx {
namespace {

// An id not named here keeps the icon and caption that MessageBoxRequest starts with when
// ReportRunMessage shows it.
bool IsInformation(int id) {
    return id == IdGeneratedProjectFile || id == IdMaxDocsReached || id == IdMaxOutputReached ||
           id == IdCacheSetAside || id == IdCacheNotUsed || id == IdNothingToResumeGathering ||
           id == IdNothingToResumeUpdating;
}

// Decides the caption alone; ShowMessage takes icon and buttons from askYesNo.
bool IsWarning(int id) {
    return id == IdConfirmCancel || id == IdConfirmReplace || id == IdUnethicalSeconds ||
           id == IdConfirmSkip;
}

std::string Caption(int id) {
    return FormatMessage(id, {}, kBoxTextLimit);
}

int ErrorKindMessage(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Cancelled:
            return IdNoMessage;
        case ErrorKind::OutOfMemory:
            return IdOutOfMemory;
        case ErrorKind::InvalidUrl:
            return IdInvalidUrl;
        case ErrorKind::FileOperation:
            return IdLogFileError;
        case ErrorKind::FileOpen:
            return IdCouldNotOpenFile;
        case ErrorKind::FileReopen:
            return IdNoWritePermission;
        case ErrorKind::FileLocked:
            return IdFileLocked;
        case ErrorKind::FileWrite:
            return IdCannotWriteFile;
        // These two share the general message, for which ErrorKindArgument gives the kind's number
        // in place of the text.
        case ErrorKind::FileRead:
        case ErrorKind::NotAFlatFile:
            break;
    }
    return IdGeneralError;
}

// A kind without a message of its own is shown by its number; the others
// name the file or URL, when their message has room for it.
MessageArg ErrorKindArgument(ErrorKind kind, std::string_view text) {
    if (ErrorKindMessage(kind) == IdGeneralError) {
        // The number is the enumerator's value, so reordering ErrorKind changes what users see.
        return MessageArg(static_cast<uint32_t>(kind));
    }
    return MessageArg(text);
}

}  // namespace

void ReportRunMessage(RetrievalRun& run, bool showBox, int id, MessageArgs args) {
    if (id == IdNoMessage || !CatalogueText(id)) {
        return;
    }
    std::string text = FormatMessage(id, args, kRunMessageLimit);
    if (showBox) {
        MessageBoxRequest box;
        box.text = text;
        if (IsInformation(id)) {
            box.icon = MessageIcon::Information;
            box.caption = Caption(IdInformationCaption);
        }
        run.frontEnd.ShowMessageBox(box);
    }
    run.log.appendLine(text);  // the catalogue's own line breaks stay
}

void AppendLogLine(RetrievalRun& run, std::string_view text) {
    run.log.appendLine(EscapeControlBytes(text));
}

void LogFetchProblem(RetrievalRun& run, std::string_view text) {
    if (!run.fetchProblemsMuted) {
        AppendLogLine(run, text);
    }
}

MutedFetch::MutedFetch(RetrievalRun& run, bool mute) : run_(run) {
    run_.fetchProblemsMuted = mute;
}

MutedFetch::~MutedFetch() {
    // The flag is cleared, not put back to its earlier value, so two of these must not overlap on
    // one run: the end of the inner one would unmute the outer.
    run_.fetchProblemsMuted = false;
}

int ShowMessage(FrontEnd& frontEnd, OwnerWindow owner, bool askYesNo, int id, MessageArgs args) {
    if (id == IdNoMessage) {
        // No message counts as consent, so the caller goes on as after Yes.
        return ButtonYes;
    }
    MessageBoxRequest box;
    box.owner = owner;
    box.text = FormatMessage(id, args, kBoxTextLimit);
    if (IsWarning(id)) {
        box.caption = Caption(IdWarningCaption);
    }
    box.icon = askYesNo ? MessageIcon::Exclamation : MessageIcon::Stop;
    box.buttons = askYesNo ? MessageButtons::YesNo : MessageButtons::Ok;
    return frontEnd.ShowMessageBox(box);
}

int AskQuestion(FrontEnd& frontEnd, OwnerWindow owner, int id, MessageArgs args) {
    if (id == IdNoMessage) {
        return ButtonYes;
    }
    MessageBoxRequest box;
    box.owner = owner;
    box.text = FormatMessage(id, args, kBoxTextLimit);
    box.caption = Caption(IdQuestionCaption);
    box.icon = MessageIcon::Question;
    box.buttons = MessageButtons::YesNo;
    return frontEnd.ShowMessageBox(box);
}

void ReportErrorKind(RetrievalRun& run, std::string_view text, ErrorKind kind, int systemError) {
    std::string named(text);
    // With ENOENT, "/tmp/a" becomes "/tmp/a (No such file or directory)"; an empty text leaves the
    // bracketed reason alone, without the leading space.
    if (systemError != 0) {
        named += std::string(named.empty() ? "(" : " (") + std::strerror(systemError) + ")";
    }
    ReportRunMessage(run, true, ErrorKindMessage(kind), {ErrorKindArgument(kind, named)});
}

// Picks message and argument as ReportErrorKind does, but needs no run and adds no system reason.
std::string FormatErrorKind(ErrorKind kind, std::string_view text) {
    return FormatMessage(ErrorKindMessage(kind), {ErrorKindArgument(kind, text)}, kRunMessageLimit);
}

}  // namespace gtrx
