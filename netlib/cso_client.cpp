#include "netlib/cso_client.h"

#include <string>

#include "netlib/bounded_text.h"
#include "netlib/cso_dialog.h"
#include "netlib/cso_page.h"
#include "netlib/errors.h"
#include "netlib/html_page.h"
#include "netlib/library_state.h"
#include "netlib/reporting.h"
#include "netlib/result_file.h"
#include "netlib/socket_layer.h"

namespace trovel {
namespace {

TransactionContext& Context() {
    return Library().contexts->control;
}

// The status line empties when a transaction ends.
int Finish(int result) {
    SetStatus(" ");
    return result;
}

int Fail() {
    T_Close(Context());
    return Finish(0);
}

// Receives the response into resultFile. A response cut short (by Abort,
// which closes the connection, or by a receive error) is no response.
bool ReceiveResponse(FetchRecord& record) {
    return ReceiveIntoResultFile(Context(), record, [] {
        SelectionEnd end = T_RecvSelToFile(Context());
        if (end == SelectionEnd::kCutShort) {
            ReportError(kErrRecvOnSocket);
        }
        return end == SelectionEnd::kComplete;
    });
}

}  // namespace

int CsoLookup(FetchRecord& record) {
    if (!AskCsoQuery()) {
        return 0;
    }
    // Abort while the dialog was open ends the lookup before it begins.
    if (Library().currentType != kTypeCso) {
        return 0;
    }
    ResetContext(Context(), "cso");
    SetStatus("Connecting to: %s", record.host);
    if (!T_Connect(Context(), record)) {
        return Finish(0);
    }
    std::string query(CsoQuery());
    SetStatus("CSO lookup on %s...", query.c_str());
    CopyText(record.selector, "query " + query + " \r\n");
    if (!T_Send(Context(), record.selector)) {
        return Fail();
    }
    if (!ReceiveResponse(record)) {
        return Fail();
    }
    record.contentLength = Context().byteCount;
    T_Send(Context(), "quit\r\n");
    T_Close(Context());
    if (!ReplaceWithPage(record.resultFile, [&](FILE* response, HtmlPage& page) {
            WriteCsoPage(response, page, query);
        })) {
        return Finish(0);
    }
    return Finish(1);
}

}  // namespace trovel
