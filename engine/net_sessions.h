// The network library's sessions of a run: one per server, so that each
// keeps its connection to its server from one request to the next, across
// the politeness pause and the requests to other servers in between, be the
// request the walk's own or one made ahead of it on another thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/net_library.h"

namespace gtrx {

// A session is lent to one transfer at a time (a server with several
// connections at once has several sessions). Of the sessions no transfer
// holds, at most kMaxIdleSessions stay open; the one used longest ago is
// closed first. Every member may be called from any thread. The entry
// points must outlive the object.
class NetSessions {
  public:
    static constexpr size_t kMaxIdleSessions = 8;

    explicit NetSessions(const NetLibraryEntryPoints& library) : library_(library) {}
    // Closes every session, and with them their connections; none may be
    // lent out then.
    ~NetSessions();
    NetSessions(const NetSessions&) = delete;
    NetSessions& operator=(const NetSessions&) = delete;

    // A session of server ("scheme://host:port") that no transfer holds,
    // opened when it has none, for one transfer; null when the library
    // cannot open one. Whoever borrows it sets its progress receiver and
    // blocking hook.
    TrovelSession* borrow(const std::string& server);
    void giveBack(TrovelSession* session);

  private:
    struct Open {
        std::string server;
        TrovelSession* session;
        uint64_t lastUse;
        bool lent;
    };

    // Closes the idle sessions used longest ago beyond kMaxIdleSessions.
    void closeIdleBeyondTheLimit();

    const NetLibraryEntryPoints& library_;
    std::mutex lock_;
    std::vector<Open> open_;
    uint64_t uses_ = 0;
};

}  // namespace gtrx
