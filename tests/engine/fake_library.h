// A stand-in for the network library's entry points, scripted by the test.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/net_library.h"

namespace gtrx::test {

// Each fetch attempt runs attempt(), which fills the record as the library
// would and may act as the library's messages would on the front-end; a wait
// in it (platform::BlockingCall) runs the session's blocking hook. One
// object is in use at a time: the entry points call the object made last.
class FakeLibrary {
  public:
    FakeLibrary();
    ~FakeLibrary();
    FakeLibrary(const FakeLibrary&) = delete;
    FakeLibrary& operator=(const FakeLibrary&) = delete;

    const NetLibraryEntryPoints& entryPoints() const { return entryPoints_; }

    // Fails without a result file unless set.
    std::function<int(FetchRecord&)> attempt;
    // The record as each attempt received it, with its URL ("proxy url"
    // through a proxy), and the numbers of the request it came with.
    std::vector<FetchRecord> records;
    std::vector<std::string> requests;
    std::vector<TrovelRequest> requestOptions;
    // Aborting a session also cancels the blocking call in progress.
    int aborts = 0;
    // What a fetch answers: its HTTP status, and header fields by the name
    // asked for.
    int32_t httpStatus = 0;
    std::map<std::string, std::string> httpFields;
    // The header lines of each request, in order; whether the library
    // refuses them (as no valid header lines).
    std::vector<std::string> headerLines;
    bool refuseHeaderLines = false;
    // The sessions opened and those still open.
    int sessionsOpened = 0;
    int sessionsOpen = 0;

  private:
    static int Fetch(TrovelSession* session, const TrovelRequest* request, FetchRecord* record,
                     TrovelResponse* response);

    NetLibraryEntryPoints entryPoints_;
    static inline FakeLibrary* current_ = nullptr;
};

}  // namespace gtrx::test
