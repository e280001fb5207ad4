/*
 * Stands in for the fetch library by filling a table of entry points with functions that record
 * each request and answer from values the test sets. The entry points carry no object of their
 * own, so they find the fake through the shared current_, which the constructor sets and the
 * destructor clears. A session opened here holds just its hook, and Fetch makes that hook current
 * while the test's attempt runs.
 */
#include "tests/engine/fake_library.h"

#include <cstdio>

#include "platform/blocking_hook.h"

namespace gtrx::test {
namespace {

// A session keeps its blocking hook, which the waits of its fetches run as
// the library's do.
struct FakeSession {
    TrovelBlockingHook hook = nullptr;
    void* context = nullptr;

    // Takes the session as a void pointer to fit the blocking scope in Fetch; a session without a
    // hook answers 0.
    static int RunHook(void* session) {
        FakeSession& self = *static_cast<FakeSession*>(session);
        return self.hook ? self.hook(self.context) : 0;
    }
};

}  // namespace

FakeLibrary::FakeLibrary() {
    // The latest fake made takes over, and the entry points may be called only while it lives, as
    // they use current_ unchecked.
    current_ = this;
    entryPoints_.StartupTrovel = [] { return 1; };
    entryPoints_.ShutdownTrovel = [] {};
    entryPoints_.SetUserAgent = [](const char*) { return 1; };
    entryPoints_.SetCAFile = [](const char*) { return 1; };
    entryPoints_.TrovelOpenSession = [] {
        ++current_->sessionsOpened;
        ++current_->sessionsOpen;
        // TrovelSession is only a handle here: the cast must be undone, as in the close below,
        // before the session is used or deleted.
        return reinterpret_cast<TrovelSession*>(new FakeSession);
    };
    entryPoints_.TrovelCloseSession = [](TrovelSession* session) {
        --current_->sessionsOpen;
        delete reinterpret_cast<FakeSession*>(session);
    };
    entryPoints_.TrovelSessionFetch = Fetch;
    entryPoints_.TrovelAbortSession = [](TrovelSession*) {
        ++current_->aborts;
        platform::CancelBlockingCall();  // as closing the transfer's socket does
        return 1;
    };
    entryPoints_.TrovelSessionHttpField = [](TrovelSession*, const char* name, char* value,
                                             uint32_t size) {
        auto found = current_->httpFields.find(name);
        std::string text = found == current_->httpFields.end() ? "" : found->second;
        // Cuts the text to size and ends it with a null. A missing field gives an empty string and
        // the result 0, which tells it from a field that is present but empty.
        snprintf(value, size, "%s", text.c_str());
        return found == current_->httpFields.end() ? 0 : 1;
    };
    entryPoints_.TrovelSetSessionProgressWindow = [](TrovelSession*, TrovelWindow) {};
    entryPoints_.TrovelSetSessionProgressCallback = [](TrovelSession*, TrovelProgressCallback,
                                                       void*) {};
    entryPoints_.TrovelSetSessionBlockingHook = [](TrovelSession* session, TrovelBlockingHook hook,
                                                   void* context) {
        auto* fake = reinterpret_cast<FakeSession*>(session);
        fake->hook = hook;
        fake->context = context;
    };
}

FakeLibrary::~FakeLibrary() {
    current_ = nullptr;
}

int FakeLibrary::Fetch(TrovelSession* session, const TrovelRequest* request, FetchRecord* record,
                       TrovelResponse* response) {
    platform::BlockingScope waits(FakeSession::RunHook, reinterpret_cast<FakeSession*>(session));
    std::string url = request->url;
    // With a proxy the entry is the proxy, a space and the URL, so a test can see from one string
    // which way a request went.
    current_->requests.push_back(request->proxy ? std::string(request->proxy) + " " + url : url);
    TrovelRequest asked = *request;
    asked.url = asked.proxy = asked.headerLines = nullptr;  // gone after the call
    current_->requestOptions.push_back(asked);
    std::string lines = request->headerLines ? request->headerLines : "";
    current_->headerLines.push_back(lines);
    // Comes after the request, its options and its lines are noted but before the record is, so a
    // refused call shows in requests and not in records.
    if (current_->refuseHeaderLines && !lines.empty()) {
        *response = {0, kLibraryErrorHeaderLines};
        return 0;
    }
    // Copied before attempt runs, since attempt may change the record. Without an attempt the
    // fetch fails with 0, yet httpStatus is still reported.
    current_->records.push_back(*record);
    int result = current_->attempt ? current_->attempt(*record) : 0;
    *response = {current_->httpStatus, 0};
    return result;
}

}  // namespace gtrx::test
