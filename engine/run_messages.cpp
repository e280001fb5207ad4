#include "engine/run_messages.h"

#include "engine/retrieval_run.h"

namespace gtrx {
namespace {

bool IsInformation(int id) {
    return id == IdGeneratedProjectFile || id == IdMaxDocsReached || id == IdMaxOutputReached;
}

bool IsWarning(int id) {
    return id == IdConfirmCancel || id == IdConfirmReplace || id == IdUnethicalSeconds ||
           id == IdConfirmSkip;
}

std::string Caption(int id) {
    return FormatMessage(id, {}, kBoxTextLimit);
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
    AppendLogLine(run, text);
}

void AppendLogLine(RetrievalRun& run, std::string_view text) {
    run.log.appendLine(text);
}

int ShowMessage(FrontEnd& frontEnd, OwnerWindow owner, bool askYesNo, int id, MessageArgs args) {
    if (id == IdNoMessage) {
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

void ReportErrorKind(RetrievalRun& run, std::string_view text, ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Cancelled:
            return;
        case ErrorKind::OutOfMemory:
            return ReportRunMessage(run, true, IdOutOfMemory);
        case ErrorKind::InvalidUrl:
            return ReportRunMessage(run, true, IdInvalidUrl, {text});
        case ErrorKind::FileOperation:
            return ReportRunMessage(run, true, IdLogFileError);
        case ErrorKind::FileOpen:
            return ReportRunMessage(run, true, IdCouldNotOpenFile, {text});
        case ErrorKind::FileReopen:
            return ReportRunMessage(run, true, IdNoWritePermission, {text});
        case ErrorKind::FileLocked:
            return ReportRunMessage(run, true, IdFileLocked, {text});
        case ErrorKind::FileWrite:
            return ReportRunMessage(run, true, IdCannotWriteFile, {text});
        case ErrorKind::FileRead:
            break;
    }
    ReportRunMessage(run, true, IdGeneralError, {static_cast<uint32_t>(kind)});
}

}  // namespace gtrx
