#include "netlib/gopher_client.h"

#include <string>

#include "netlib/bounded_text.h"
#include "netlib/errors.h"
#include "netlib/gopher_menu.h"
#include "netlib/html_page.h"
#include "netlib/library_state.h"
#include "netlib/reporting.h"
#include "netlib/result_file.h"
#include "netlib/socket_layer.h"

namespace trovel {
namespace {

constexpr size_t kCopyBlock = 2048;

TransactionContext& Context() {
    return Library().contexts->gopher;
}

int Fail(uint32_t error) {
    T_Close(Context());
    ReportError(error);
    SetStatus(" ");
    return 0;
}

// Receives the whole answer into resultFile and closes the connection.
bool ReceiveAnswer(FetchRecord& record) {
    char firstLine[kFirstLineSize];
    if (!ReceiveIntoResultFile(Context(), record,
                               [&] { return T_RecvToFile(Context(), firstLine) != 0; })) {
        return false;
    }
    record.contentLength = Context().byteCount;
    T_Close(Context());
    return true;
}

// Puts the text document at path between PRE lines, its markup characters
// escaped so that it reads as the text it is.
bool WrapText(const char* path) {
    auto wrap = [](FILE* text, HtmlPage& page) {
        page.text("<PRE>\n");
        char block[kCopyBlock];
        size_t count;
        while ((count = fread(block, 1, sizeof block, text)) > 0) {
            page.escaped(std::string_view(block, count));
        }
        page.text("\n</PRE>\n");
    };
    return ReplaceWithPage(path, wrap).has_value();
}

// An answer that is only the closing "." line: the search found nothing.
bool IsEmptySearch(FILE* answer) {
    char start[2] = {};
    size_t count = fread(start, 1, sizeof start, answer);
    rewind(answer);
    return count == 2 && start[0] == '.' && (start[1] == '\n' || start[1] == '\r');
}

bool ConvertMenu(const FetchRecord& record, bool search) {
    auto writeMenu = [&](FILE* answer, HtmlPage& page) {
        if (search && IsEmptySearch(answer)) {
            WriteNoResultsPage(page);
        } else {
            WriteMenuPage(answer, page, FieldText(record.host));
        }
    };
    return ReplaceWithPage(record.resultFile, writeMenu).has_value();
}

int FailPage(uint32_t error) {
    SetStatus(" ");
    return ReportError(error);
}

}  // namespace

int GopherRetrieve(FetchRecord& record) {
    // A line break would end the selector and send what follows as lines of
    // their own. TABs stay: search words follow one.
    if (FieldText(record.selector).find_first_of("\r\n") != std::string_view::npos) {
        Trace(TraceKind::kTransactions, "Refused to send a line break in a selector");
        return ReportError(kErrSendSelector);
    }
    SetStatus("Connecting to: %s", record.host);
    ResetContext(Context(), "Gopher");
    if (!T_Connect(Context(), record)) {
        return Fail(kErrConnect);
    }
    SetStatus("Retrieving: %s", record.selector);
    std::string request = std::string(FieldText(record.selector)) + "\r\n";
    if (!T_Send(Context(), request.c_str())) {
        return Fail(kErrSendSelector);
    }
    if (!ReceiveAnswer(record)) {
        return Fail(kErrRetrieveSelector);
    }
    switch (record.internalType) {
        case kTypeGopherText:
            // Labelled as the HTML page it becomes, so that it is read as one.
            CopyText(record.contentType, "text/html");
            if (!WrapText(record.resultFile)) {
                return FailPage(kErrTempFile);
            }
            break;
        case kTypeGopherMenu:
        case kTypeGopherSearch:
            CopyText(record.contentType, "text/html");
            if (!ConvertMenu(record, record.internalType == kTypeGopherSearch)) {
                return FailPage(kErrGopherMenu);
            }
            break;
        default:
            break;
    }
    SetStatus(" ");
    return 1;
}

}  // namespace trovel
