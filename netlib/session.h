// One connection slot of the library: the connections of every protocol
// client, the transaction running on them, the connections kept between
// transactions, and what a transaction tells its caller (last error,
// progress window).
//
// The exported one-transaction functions run on the library's default
// session; callers that run several transactions at once open sessions of
// their own (trovel32.h). A session runs one transaction at a time, on one
// thread at a time, and shares nothing mutable with other sessions but the
// locked library state (library_state.h). Only Abort may come from another
// thread (transactions.h).
#pragma once

#include <netinet/in.h>
#include <stddef.h>
#include <stdint.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "netlib/command_reply.h"
#include "netlib/ftp_listing.h"
#include "netlib/internal_types.h"
#include "netlib/transaction_context.h"
#include "platform/window.h"

namespace trovel {

// The connections of all protocol clients.
struct TransactionContexts {
    TransactionContext http;
    TransactionContext gopher;
    TransactionContext nntp;
    TransactionContext control;  // shared by SMTP, FTP and CSO
    TransactionContext listen;   // FTP data connection, listening
    TransactionContext data;     // FTP data connection, accepted
};

// The end of an HTTP response's header must lie within its first bytes.
constexpr size_t kHttpHeaderWindow = 64 * 1024;

// Scratch space of the HTTP client.
struct HttpWorkArea {
    char request[8192];                    // room for the caller's header lines too
    char firstLine[256];                   // the first 64 bytes of the response
    char headerWindow[kHttpHeaderWindow];  // the response's first bytes
    size_t heldLength;                     // how many of them the last response left there
};

// The news group shown last and the range of its articles on the page; kept
// between transactions so that the paging links can move the range.
struct NewsGroupState {
    int32_t count = 0;  // estimated number of articles, from the GROUP reply
    int32_t first = 0;  // first and last article number, from the GROUP reply
    int32_t last = 0;
    int32_t low = 0;  // first and last article number of the range shown
    int32_t high = 0;
};

struct NewsState {
    char group[257] = {};  // current news group, set by the URL parser
    NewsGroupState range;
    // The server the open connection goes to, so that a new news server
    // setting is not answered by the old one.
    std::string connectedServer;
};

// Whom the kept FTP control connection is logged in for, and where its server
// stands after the last transfer.
struct KeptFtpConnection {
    std::string host;
    std::string port;
    std::string loginId;
    std::string password;
    bool directoryKnown = false;
    // The server's directory as the URL path names it. A request it does not
    // reach in one step is walked from "/", which is the login directory of
    // an anonymous server.
    std::string directory;
};

struct FtpState {
    KeptFtpConnection kept;
    FtpServerKind serverKind = FtpServerKind::kUndetermined;
    char reply[kReplySize] = {};
    char greeting[kReplySize] = {};
};

// The last host name resolved, so that a run fetching many documents from one
// server resolves it once.
struct HostNameCache {
    char name[129] = {};
    in_addr address = {};
};

// Large blocks keep the calls per megabyte received few.
constexpr size_t kReceiveBlock = 256 * 1024;

// The session's large buffers, allocated apart (allocateBuffers).
struct SessionBuffers {
    char receive[kReceiveBlock];
    HttpWorkArea http;
};

// What the running request asked for beyond its URL.
struct RequestOptions {
    std::string headerLines;       // the caller's header lines, each ending in CR LF
    std::string shownHeaderLines;  // the same with their values masked, for traces
    bool followRedirections = true;
    // A document decoded from its compression, and a news overview, fail
    // beyond this many bytes.
    uint64_t maxDocumentBytes = UINT32_MAX;
    // The transfer fails once this passes (every wait of the session's
    // thread fails with ETIMEDOUT).
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

// A caller's blocking hook for the waits of a session's transactions.
using SessionHook = int (*)(void* context);
// A caller's receiver of the messages a progress window would get, called
// on the thread of the session's transaction.
using SessionProgress = void (*)(void* context, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam);

class Session {
  public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Allocates the buffers that transactions need; false when memory runs
    // out. Until then, and after releaseBuffers, only the last error and the
    // settings work.
    bool allocateBuffers();
    // Closes every connection, quietly, and frees the buffers.
    void releaseBuffers();
    bool hasBuffers() const { return buffers != nullptr; }

    // The transaction in progress: its type (0 when idle) and the thread that
    // runs it. Written under abortLock; the session's own thread may read
    // currentType without it.
    int32_t currentType = 0;
    std::mutex abortLock;
    std::thread::id transactionThread;
    bool abortRequested = false;  // by another thread, under abortLock
    // The transaction in progress was aborted: its waits fail from then on,
    // also those that begin after the abort found nothing to close.
    bool aborted = false;

    int32_t previousType = 0;
    uint32_t lastError = 0;
    char errorText[256] = {};
    platform::WindowHandle progressWindow = 0;
    SessionProgress progress = nullptr;  // when set, in place of progressWindow
    void* progressContext = nullptr;
    SessionHook hook = nullptr;  // null: the thread's installed hook
    void* hookContext = nullptr;
    int redirectDepth = 0;  // nested redirections of the running request
    RequestOptions options;

    TransactionContexts contexts;
    // Which way the open HTTP connection goes (http_connection.h); empty
    // when it is closed.
    std::string keptHttpPeer;
    std::unique_ptr<SessionBuffers> buffers;
    int32_t httpStatus = 0;  // of the response received last, 0 for none
    NewsState news;
    FtpState ftp;
    HostNameCache hostNames;
    char selectionFirstLine[256] = {};

  private:
    void closeConnections();
};

}  // namespace trovel
