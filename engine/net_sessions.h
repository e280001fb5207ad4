// The network library's sessions of a run: one per server, so that each
// keeps its connection to its server from one request to the next, across
// the politeness pause and the requests to other servers in between.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/net_library.h"

namespace gtrx {

// At most kMaxSessions are open at once; the one used longest ago is closed
// to make room for a new server's. The entry points must outlive the object.
class NetSessions {
  public:
    static constexpr size_t kMaxSessions = 4;

    explicit NetSessions(const NetLibraryEntryPoints& library) : library_(library) {}
    // Closes every session, and with them their connections.
    ~NetSessions();
    NetSessions(const NetSessions&) = delete;
    NetSessions& operator=(const NetSessions&) = delete;

    // The session for server ("scheme://host:port"), opened when it has
    // none; null when the library cannot open one.
    TrovelSession* sessionFor(const std::string& server);

    // The blocking hook of every session, those opened later included.
    void setBlockingHook(TrovelBlockingHook hook, void* context);

  private:
    struct Open {
        std::string server;
        TrovelSession* session;
        uint64_t lastUse;
    };

    const NetLibraryEntryPoints& library_;
    std::vector<Open> open_;
    uint64_t uses_ = 0;
    TrovelBlockingHook hook_ = nullptr;
    void* hookContext_ = nullptr;
};

}  // namespace gtrx
