#include "netlib/cso_client.h"

#include <string>

#include "netlib/bounded_text.h"
#include "netlib/cso_dialog.h"
#include "netlib/cso_page.h"
#include "netlib/errors.h"
#include "netlib/html_page.h"
#include "netlib/reporting.h"
#include "netlib/result_file.h"
#include "netlib/session.h"
#include "netlib/socket_layer.h"

namespace trovel {
namespace {

// The status line empties when a transaction ends.
int Finish(Session& session, int result) {
    SetStatus(session, " ");
    return result;
}

int Fail(Session& session) {
    T_Close(session.contexts.control);
    return Finish(session, 0);
}

// Receives the response into resultFile. A response cut short (by Abort,
// which closes the connection, or by a receive error) is no response.
bool ReceiveResponse(TransactionContext& context, FetchRecord& record) {
    return ReceiveIntoResultFile(context, record, [&] {
        SelectionEnd end = T_RecvSelToFile(context);
        if (end == SelectionEnd::kCutShort) {
            ReportError(*context.session, kErrRecvOnSocket);
        }
        return end == SelectionEnd::kEnded || end == SelectionEnd::kClosed;
    });
}

}  // namespace

int CsoLookup(Session& session, FetchRecord& record) {
    if (!AskCsoQuery()) {
        return 0;
    }
    // Abort while the dialog was open ends the lookup before it begins.
    if (session.currentType != kTypeCso) {
        return 0;
    }
    TransactionContext& context = session.contexts.control;
    ResetContext(context, "cso");
    SetStatus(session, "Connecting to: %s", record.host);
    if (!T_Connect(context, record)) {
        return Finish(session, 0);
    }
    std::string query = CsoQuery();
    SetStatus(session, "CSO lookup on %s...", query.c_str());
    CopyText(record.selector, "query " + query + " \r\n");
    if (!T_Send(context, record.selector)) {
        return Fail(session);
    }
    if (!ReceiveResponse(context, record)) {
        return Fail(session);
    }
    record.contentLength = context.byteCount;
    T_Send(context, "quit\r\n");
    T_Close(context);
    if (!ReplaceWithPage(session, record.resultFile, [&](FILE* response, HtmlPage& page) {
            WriteCsoPage(response, page, query);
        })) {
        return Finish(session, 0);
    }
    return Finish(session, 1);
}

}  // namespace trovel
