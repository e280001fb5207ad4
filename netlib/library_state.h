// The library's process-wide state: one instance per loaded library.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "netlib/transaction_context.h"
#include "platform/window.h"

namespace trovel {

// Internal type codes of FetchRecord::internalType.
enum InternalType : int32_t {
    kTypeUnknown = 1,
    kTypeHttp = 2,
    kTypeHttps = 3,
    kTypeGopherText = 10,
    kTypeGopherMenu = 11,
    kTypeGopherSearch = 12,
    kTypeGopherFile = 13,
    kTypeGopherImage = 14,
    kTypeGopherSound = 15,
    kTypeGopherOther = 16,
    kTypeFtp = 20,
    kTypeNewsGroup = 30,
    kTypeNewsArticle = 31,
    kTypeNewsPreviousRange = 32,
    kTypeNewsNextRange = 33,
    kTypeCso = 40,
    kTypeMail = 49,
    kTypeLocalFile = 50,
};

inline bool IsHttpType(int32_t type) {
    return type == kTypeHttp || type == kTypeHttps;
}

inline bool IsNewsType(int32_t type) {
    return type >= kTypeNewsGroup && type <= kTypeNewsNextRange;
}

// The connections of all protocol clients, allocated by StartupTrovel.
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

// Scratch space of the HTTP client, allocated by StartupTrovel.
struct HttpWorkArea {
    char request[8192];                    // room for the caller's header lines too
    char firstLine[256];                   // the first 64 bytes of the response
    char headerWindow[kHttpHeaderWindow];  // the response's first bytes
    size_t heldLength;                     // how many of them the last response left there
    int32_t statusCode;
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

struct TraceSwitches {
    int transactions = 0;
    int socket = 0;
    int details = 0;
    int toDebugger = 0;
    platform::WindowHandle window = 0;  // 0: trace window off
};

struct LibraryState {
    bool started = false;
    int32_t currentType = 0;  // 0 when idle
    int32_t previousType = 0;
    uint32_t lastError = 0;
    char errorText[256] = {};
    platform::WindowHandle progressWindow = 0;
    TraceSwitches trace;
    char userAgentHeader[257] = {};
    std::string requestHeaders;       // the caller's header lines, each ending in CR LF
    std::string shownRequestHeaders;  // the same with their values masked, for traces
    bool followRedirections = true;
    char newsServer[64] = {};
    char newsGroup[257] = {};  // current news group, set by the URL parser
    NewsGroupState news;
    int redirectDepth = 0;  // nested redirections of the running request
    TransactionContexts* contexts = nullptr;
    HttpWorkArea* http = nullptr;
};

LibraryState& Library();

}  // namespace trovel
