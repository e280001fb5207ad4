#include "netlib/gopher_client.h"

#include <string>

#include "netlib/bounded_text.h"
#include "netlib/errors.h"
#include "netlib/gopher_menu.h"
#include "netlib/html_page.h"
#include "netlib/reporting.h"
#include "netlib/result_file.h"
#include "netlib/session.h"
#include "netlib/socket_layer.h"

namespace trovel {
namespace {

constexpr size_t kCopyBlock = 2048;

int Fail(Session& session, uint32_t error) {
    T_Close(session.contexts.gopher);
    ReportError(session, error);
    SetStatus(session, " ");
    return 0;
}

// Receives the whole answer into resultFile and closes the connection.
bool ReceiveAnswer(TransactionContext& context, FetchRecord& record) {
    char firstLine[kFirstLineSize];
    if (!ReceiveIntoResultFile(context, record,
                               [&] { return T_RecvToFile(context, firstLine) != 0; })) {
        return false;
    }
    record.contentLength = context.byteCount;
    T_Close(context);
    return true;
}

// Puts the text document at path between PRE lines, its markup characters
// escaped so that it reads as the text it is.
bool WrapText(Session& session, const char* path) {
    auto wrap = [](FILE* text, HtmlPage& page) {
        page.text("<PRE>\n");
        char block[kCopyBlock];
        size_t count;
        while ((count = fread(block, 1, sizeof block, text)) > 0) {
            page.escaped(std::string_view(block, count));
        }
        page.text("\n</PRE>\n");
    };
    return ReplaceWithPage(session, path, wrap).has_value();
}

// An answer that is only the closing "." line: the search found nothing.
bool IsEmptySearch(FILE* answer) {
    char start[2] = {};
    size_t count = fread(start, 1, sizeof start, answer);
    rewind(answer);
    return count == 2 && start[0] == '.' && (start[1] == '\n' || start[1] == '\r');
}

bool ConvertMenu(Session& session, const FetchRecord& record, bool search) {
    auto writeMenu = [&](FILE* answer, HtmlPage& page) {
        if (search && IsEmptySearch(answer)) {
            WriteNoResultsPage(page);
        } else {
            WriteMenuPage(answer, page, FieldText(record.host));
        }
    };
    return ReplaceWithPage(session, record.resultFile, writeMenu).has_value();
}

int FailPage(Session& session, uint32_t error) {
    SetStatus(session, " ");
    return ReportError(session, error);
}

}  // namespace

int GopherRetrieve(Session& session, FetchRecord& record) {
    TransactionContext& context = session.contexts.gopher;
    // A line break would end the selector and send what follows as lines of
    // their own. TABs stay: search words follow one.
    if (FieldText(record.selector).find_first_of("\r\n") != std::string_view::npos) {
        Trace(TraceKind::kTransactions, "Refused to send a line break in a selector");
        return ReportError(session, kErrSendSelector);
    }
    SetStatus(session, "Connecting to: %s", record.host);
    ResetContext(context, "Gopher");
    if (!T_Connect(context, record)) {
        return Fail(session, kErrConnect);
    }
    SetStatus(session, "Retrieving: %s", record.selector);
    std::string request = std::string(FieldText(record.selector)) + "\r\n";
    if (!T_Send(context, request.c_str())) {
        return Fail(session, kErrSendSelector);
    }
    if (!ReceiveAnswer(context, record)) {
        return Fail(session, kErrRetrieveSelector);
    }
    switch (record.internalType) {
        case kTypeGopherText:
            // Labelled as the HTML page it becomes, so that it is read as one.
            CopyText(record.contentType, "text/html");
            if (!WrapText(session, record.resultFile)) {
                return FailPage(session, kErrTempFile);
            }
            break;
        case kTypeGopherMenu:
        case kTypeGopherSearch:
            CopyText(record.contentType, "text/html");
            if (!ConvertMenu(session, record, record.internalType == kTypeGopherSearch)) {
                return FailPage(session, kErrGopherMenu);
            }
            break;
        default:
            break;
    }
    SetStatus(session, " ");
    return 1;
}

}  // namespace trovel
