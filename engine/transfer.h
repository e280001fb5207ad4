// One transfer of a URL into a local file, as a thread without windows
// makes it: what it asks for and what came of it, with the progress the
// network library told while it ran, kept to be told again on the thread of
// the user interface.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cache/fetch_cache.h"
#include "engine/run_network.h"
#include "netlib/trovel32.h"

namespace gtrx {

// What a request sends and how far it may go; the run's network makes it
// (RunNetwork::RequestAhead) as it makes its own, so that the answer serves
// for either. Redirections are returned, not followed: the run checks each.
struct TransferRequest {
    std::string server;  // "scheme://host:port", whose session carries it
    std::string url;
    std::string proxy;               // "host:port"; empty: straight to the server
    std::string headerLines;         // sent after the library's own; empty: none
    uint32_t transferTimeoutMs = 0;  // the whole transfer; 0: no limit
    uint64_t maxDocumentBytes = 0;   // of a decompressed document; 0: the library's own
    // The transfer is given up once it has received more; 0: no limit.
    uint64_t maxBytes = 0;
    // How the run's cache takes part (RunCache::prepare sets the flags).
    CacheKind cacheKind = CacheKind::Document;  // what url is fetched as
    bool cached = false;       // the answer is kept, and may be served from the cache
    bool conditional = false;  // headerLines ask whether the cached copy is current
    bool answerable = false;   // the cache answers it: it is not to be sent

    // The library's form of it, valid while this lives.
    TrovelRequest asked() const {
        TrovelRequest request{};
        request.url = url.c_str();
        request.proxy = proxy.empty() ? nullptr : proxy.c_str();
        request.headerLines = headerLines.c_str();
        request.returnRedirections = 1;
        request.transferTimeoutMs = transferTimeoutMs;
        request.maxDocumentBytes = maxDocumentBytes;
        return request;
    }
};

// One message of the network library to its progress window
// (TROVEL_STATUS_TEXT_MESSAGE, TROVEL_BYTE_COUNT_MESSAGE,
// TROVEL_ERROR_TEXT_MESSAGE), its text copied.
struct ProgressMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t number = 0;  // lParam when it is no text (a byte count)
    std::string text;     // lParam when it is one
    bool holdsText = false;
    // errno as the library left it when it told the message, which the
    // front-end reads for an error's reason.
    int systemError = 0;
};

// What a cached answer is, compared with the copy cached before (told only
// by a run that updates). The numbers are kept in the cache file.
enum class Freshness {
    NotCompared = 0,
    New = 1,        // the cache had no copy
    Changed = 2,    // the answer differs from the copy
    Unchanged = 3,  // the server confirmed the copy, or sent it again
    Gone = 4,       // the document was there, and the server says it is no more
};

struct TransferResult {
    bool delivered = false;  // the library's result: 1 with a result file
    bool timedOut = false;   // given up after nothing came for the channel's idle limit
    FetchRecord record{};    // zero-filled before the request
    HttpReply reply;
    std::vector<ProgressMessage> progress;  // in the order told
    std::chrono::steady_clock::time_point end;
    Freshness freshness = Freshness::NotCompared;
    // The server confirmed the cached copy, which could not be read back:
    // nothing was delivered, and the request is to be made again.
    bool cachedCopyLost = false;
};

// A connection slot of the network library: one transfer at a time, on one
// thread at a time, keeping its connections between transfers.
class TransferChannel {
  public:
    using Progress = std::function<void(ProgressMessage message)>;

    virtual ~TransferChannel() = default;

    // Fetches request.url into result.record (zero-filled first), calling
    // progress on this thread with each message the library tells. Fills
    // result (its progress aside, which progress receives).
    virtual void transfer(const TransferRequest& request, TransferResult& result,
                          const Progress& progress) = 0;

    // From any thread: the transfer in progress, if any, fails within a
    // wait of the library's (a few tens of milliseconds).
    virtual void abort() = 0;
};

}  // namespace gtrx
