// A stand-in for the network library's entry points, scripted by the test.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/net_library.h"

namespace gtrx::test {

// Each fetch attempt runs attempt(), which fills the record as the library
// would and may act as the library's messages would on the front-end. One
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
    // through a proxy).
    std::vector<FetchRecord> records;
    std::vector<std::string> requests;
    // Abort also cancels the blocking call in progress.
    int aborts = 0;
    // What UtlGetLastHttpStatus and UtlGetLastHttpField tell; fields by the
    // name asked for.
    int32_t httpStatus = 0;
    std::map<std::string, std::string> httpFields;
    int followRedirections = 1;  // as SetFollowRedirections left it
    // The header lines given with SetRequestHeaders, in order; whether it
    // refuses them.
    std::vector<std::string> headerLines;
    bool refuseHeaderLines = false;

  private:
    static int Fetch(const std::string& request, FetchRecord* record);

    NetLibraryEntryPoints entryPoints_;
    static inline FakeLibrary* current_ = nullptr;
};

}  // namespace gtrx::test
