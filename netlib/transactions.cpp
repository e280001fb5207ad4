/*
 * Picks what to run and what to close for a transaction by looking its type up in two tables of
 * inclusive type ranges. The library state ties the calls together: a nonzero currentType marks a
 * transaction in progress and bars a new one, while previousType tells which connection may have
 * been kept open from the request before. The connections themselves are the shared contexts,
 * which an abort closes by kind and CloseAllContexts closes without regard to type.
 */
#include "netlib/transactions.h"

#include <string>

#include "netlib/bounded_text.h"
#include "netlib/cso_client.h"
#include "netlib/errors.h"
#include "netlib/ftp_client.h"
#include "netlib/gopher_client.h"
#include "netlib/http_client.h"
#include "netlib/library_state.h"
#include "netlib/nntp_client.h"
#include "netlib/reporting.h"
#include "netlib/socket_layer.h"
#include "netlib/tls_layer.h"
#include "platform/socket.h"

namespace trovel {
namespace {

// A file URL names a file of this machine: the result is that file itself,
// whether it exists or not.
int FetchLocalFile(FetchRecord& record) {
    // The selector comes without its leading slash: "tmp/a.txt" gives "/tmp/a.txt".
    std::string path(1, '/');
    path += FieldText(record.selector);
    // A path as long as the field is refused too, since the terminating null needs the last byte.
    if (path.size() >= sizeof record.resultFile) {
        return ReportError(kErrParseUrl);
    }
    CopyText(record.resultFile, path);
    Trace(TraceKind::kDetails, "Local file: %s", record.resultFile);
    return 1;
}

struct TransactionKind {
    int32_t firstType;
    int32_t lastType;
    int (*run)(FetchRecord& record);
};

constexpr TransactionKind kTransactionKinds[] = {
    {kTypeHttp, kTypeHttps, HttpGet},
    {kTypeGopherText, kTypeGopherOther, GopherRetrieve},
    {kTypeNewsGroup, kTypeNewsGroup, NewsGroupOverview},
    {kTypeNewsArticle, kTypeNewsArticle, NewsArticle},
    {kTypeNewsPreviousRange, kTypeNewsPreviousRange, NewsPreviousRange},
    {kTypeNewsNextRange, kTypeNewsNextRange, NewsNextRange},
    {kTypeFtp, kTypeFtp, FtpRetrieve},
    {kTypeCso, kTypeCso, CsoLookup},
    {kTypeLocalFile, kTypeLocalFile, FetchLocalFile},
};

using ContextMember = TransactionContext TransactionContexts::*;

// What Abort closes for each kind of transaction in progress.
struct AbortAction {
    int32_t firstType;
    int32_t lastType;
    const char* protocol;
    // Closed in this order; entries left out are null member pointers, which CloseContexts skips.
    ContextMember contexts[3];
};

// Local files have no entry, as they open no connection, so aborting one reports that nothing was
// found. Mail has one although RunTransaction does not run it.
constexpr AbortAction kAbortActions[] = {
    {kTypeHttp, kTypeHttps, "HTTP", {&TransactionContexts::http}},
    {kTypeGopherText, kTypeGopherOther, "Gopher", {&TransactionContexts::gopher}},
    // A lookup is traced as the Gopher item it comes from, but talks on the
    // control context.
    {kTypeCso, kTypeCso, "Gopher", {&TransactionContexts::control}},
    {kTypeFtp,
     kTypeFtp,
     "FTP",
     {&TransactionContexts::control, &TransactionContexts::data, &TransactionContexts::listen}},
    {kTypeNewsGroup, kTypeNewsNextRange, "NNTP", {&TransactionContexts::nntp}},
    {kTypeMail, kTypeMail, "SMTP", {&TransactionContexts::control}},
};

void CloseContexts(const AbortAction& action) {
    Trace(TraceKind::kAlways, "Abort requested for transaction in progress: %s", action.protocol);
    for (ContextMember member : action.contexts) {
        if (member) {
            T_Close(Library().contexts->*member);
        }
    }
}

// Falls back to the first entry for an unlisted type. AbortTransaction therefore searches the
// table itself, so that such a type closes nothing.
const AbortAction& ActionFor(int32_t type) {
    for (const AbortAction& action : kAbortActions) {
        if (type >= action.firstType && type <= action.lastType) {
            return action;
        }
    }
    return kAbortActions[0];
}

}  // namespace

int CheckTransactionEntry() {
    const LibraryState& library = Library();
    if (!library.started) {
        return ReportError(kErrNotStarted);
    }
    if (library.currentType != 0) {
        return ReportError(kErrTransactionInProgress);
    }
    return 1;
}

// An FTP request after another FTP request, or news after news, leaves the connection open for
// reuse; a change of kind closes it. previousType is overwritten last because both tests read it.
void CloseKeptConnections(int32_t newType) {
    LibraryState& library = Library();
    if (library.previousType == kTypeFtp && newType != kTypeFtp && FtpControlConnectionOpen()) {
        CloseFtpConnections();
    }
    if (IsNewsType(library.previousType) && !IsNewsType(newType) &&
        library.contexts->nntp.socket != -1) {
        CloseContexts(ActionFor(kTypeNewsGroup));
    }
    library.previousType = newType;
}

int RunTransaction(FetchRecord& record) {
    for (const TransactionKind& kind : kTransactionKinds) {
        if (record.internalType >= kind.firstType && record.internalType <= kind.lastType) {
            return kind.run(record);
        }
    }
    // A type in no range gives 0 without an error being reported here.
    return 0;
}

int AbortTransaction() {
    LibraryState& library = Library();
    int32_t type = library.currentType;
    // Cleared before closing, so that a second abort arriving meanwhile finds nothing to do; the
    // local copy still selects the action.
    library.currentType = 0;
    for (const AbortAction& action : kAbortActions) {
        if (type >= action.firstType && type <= action.lastType) {
            CloseContexts(action);
            return 1;
        }
    }
    Trace(TraceKind::kAlways, "No transaction found to Abort()");
    return 0;
}

void CloseAllContexts() {
    TransactionContexts& contexts = *Library().contexts;
    for (TransactionContext* context : {&contexts.http, &contexts.gopher, &contexts.nntp,
                                        &contexts.control, &contexts.listen, &contexts.data}) {
        // Done before the socket closes, because the session reads and writes through that
        // descriptor, and outside the test below, so that a session is freed even when the socket
        // is already -1.
        EndTls(*context);
        if (context->socket != -1) {
            platform::CloseSocket(context->socket);
            // Keeps a later call from closing the same number again, which the system may by then
            // have given to another file.
            context->socket = -1;
        }
    }
}

}  // namespace trovel
