/*
 * Runs a session's fetches and lets them be aborted. FetchUrl parses the URL into a record, marks
 * the session busy with a TransactionScope, closes connections the new type cannot use, and picks
 * the protocol function from a table by internalType. An abort on the transaction's own thread
 * closes its contexts directly; one from another thread only leaves a request, which
 * RunSessionHook carries out during a wait. The flags these paths share are changed under
 * abortLock.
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
#include "netlib/session.h"
#include "netlib/socket_layer.h"
#include "netlib/url_parser.h"

namespace trovel {
namespace {

// A file URL names a file of this machine: the result is that file itself,
// whether it exists or not.
int FetchLocalFile(Session& session, FetchRecord& record) {
    std::string path(1, '/');
    path += FieldText(record.selector);
    // Equal length is refused too, leaving a byte for the terminator: in a 256-byte resultFile a
    // 254-character selector fits with its slash, one of 255 does not.
    if (path.size() >= sizeof record.resultFile) {
        return ReportError(session, kErrParseUrl);
    }
    CopyText(record.resultFile, path);
    Trace(TraceKind::kDetails, "Local file: %s", record.resultFile);
    return 1;
}

struct TransactionKind {
    int32_t firstType;
    int32_t lastType;
    int (*run)(Session& session, FetchRecord& record);
};

// Both ends of a range are included. A type with no row here, such as kTypeMail, makes
// RunTransaction return 0 without reporting an error.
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
    // Slots a row leaves out are null member pointers, which CloseContexts skips.
    ContextMember contexts[3];
};

// CloseKeptConnections dereferences the row found for kTypeNewsGroup unchecked, so that row must
// stay. A local file has none: nothing is open to close.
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

const AbortAction* ActionFor(int32_t type) {
    for (const AbortAction& action : kAbortActions) {
        if (type >= action.firstType && type <= action.lastType) {
            return &action;
        }
    }
    return nullptr;
}

void CloseContexts(Session& session, const AbortAction& action) {
    Trace(TraceKind::kAlways, "Abort requested for transaction in progress: %s", action.protocol);
    for (ContextMember member : action.contexts) {
        if (member) {
            T_Close(session.contexts.*member);
        }
    }
}

// Ends the transaction of type on the session's own thread. The type goes
// back to 0 at once, before the interrupted call has unwound.
int AbortOnOwnThread(Session& session, int32_t type) {
    {
        std::lock_guard<std::mutex> hold(session.abortLock);
        session.currentType = 0;
        session.abortRequested = false;
        // Stays set through a second Abort, which finds type 0, until the next TransactionScope
        // clears it; meanwhile RunSessionHook cancels further waits of the interrupted call.
        session.aborted = session.aborted || type != 0;
    }
    const AbortAction* action = ActionFor(type);
    if (!action) {
        Trace(TraceKind::kAlways, "No transaction found to Abort()");
        return 0;
    }
    CloseContexts(session, *action);
    return 1;
}

// The hook of the session's blocking scope: an Abort asked for by another
// thread is carried out here, on the session's own; then the caller's hook
// runs, or else the thread's installed one.
int RunSessionHook(void* context) {
    Session& session = *static_cast<Session*>(context);
    int32_t abortedType = 0;
    bool aborted = false;
    {
        // The flags are copied and the lock released before acting on them: AbortOnOwnThread takes
        // the same non-recursive mutex, and so does an Abort called from the caller's hook.
        std::lock_guard<std::mutex> hold(session.abortLock);
        if (session.abortRequested) {
            abortedType = session.currentType;
        }
        aborted = session.aborted;
    }
    if (abortedType != 0) {
        AbortOnOwnThread(session, abortedType);
        return 0;
    }
    if (aborted) {
        platform::CancelBlockingCall();
        return 0;
    }
    if (session.hook) {
        return session.hook(session.hookContext);
    }
    platform::BlockingHook installed = platform::InstalledBlockingHook();
    return installed ? installed() : 0;
}

int RunTransaction(Session& session, FetchRecord& record) {
    for (const TransactionKind& kind : kTransactionKinds) {
        if (record.internalType >= kind.firstType && record.internalType <= kind.lastType) {
            return kind.run(session, record);
        }
    }
    return 0;
}

}  // namespace

int CheckTransactionEntry(Session& session) {
    if (!Library().started || !session.hasBuffers()) {
        return ReportError(session, kErrNotStarted);
    }
    // Still nonzero when a blocking hook tries to start a second transaction inside the first,
    // which is refused here.
    if (session.currentType != 0) {
        return ReportError(session, kErrTransactionInProgress);
    }
    return 1;
}

// Repeating a kind keeps its connection: FTP after FTP, or an article after a group. FTP followed
// by http closes the FTP connections. previousType is overwritten last, since both tests need the
// old value.
void CloseKeptConnections(Session& session, int32_t newType) {
    if (session.previousType == kTypeFtp && newType != kTypeFtp &&
        FtpControlConnectionOpen(session)) {
        CloseFtpConnections(session);
    }
    if (IsNewsType(session.previousType) && !IsNewsType(newType) &&
        session.contexts.nntp.socket != -1) {
        CloseContexts(session, *ActionFor(kTypeNewsGroup));
    }
    session.previousType = newType;
}

TransactionScope::TransactionScope(Session& session, int32_t type)
    : session_(session), waits_(RunSessionHook, &session, session.options.deadline) {
    std::lock_guard<std::mutex> hold(session.abortLock);
    session.currentType = type;
    session.transactionThread = std::this_thread::get_id();
    session.abortRequested = false;
    session.aborted = false;
}

// A request that no wait has picked up by now is dropped, so it cannot hit the next transaction.
TransactionScope::~TransactionScope() {
    std::lock_guard<std::mutex> hold(session_.abortLock);
    session_.currentType = 0;
    session_.abortRequested = false;
}

int FetchUrl(Session& session, std::string_view url, FetchRecord& record) {
    if (!ParseUrl(session, url, record)) {
        return 0;
    }
    // Comes after parsing, which sets internalType, so a bad URL leaves kept connections alone;
    // and before closing them, so that any wait there already has the session's hook and deadline.
    TransactionScope scope(session, record.internalType);
    CloseKeptConnections(session, record.internalType);
    return RunTransaction(session, record);
}

int AbortTransaction(Session& session) {
    int32_t type = 0;
    {
        // Type and thread are checked and the request left under one lock, so the transaction
        // cannot end in between. A result of 1 from another thread means requested, not yet done.
        std::lock_guard<std::mutex> hold(session.abortLock);
        type = session.currentType;
        if (type != 0 && session.transactionThread != std::this_thread::get_id()) {
            session.abortRequested = ActionFor(type) != nullptr;
            return session.abortRequested ? 1 : 0;
        }
    }
    return AbortOnOwnThread(session, type);
}

}  // namespace trovel
