/*
 * Lends network sessions by server text and takes them back under one lock. A borrow reuses an
 * idle entry of the same server or opens a new one, and borrowing and returning both end by
 * trimming the idle entries to the limit. Each loan is stamped from one counter, so the trimming
 * can tell which was lent longest ago.
 */
#include "engine/net_sessions.h"

#include <algorithm>

namespace gtrx {

NetSessions::~NetSessions() {
    for (const Open& open : open_) {
        library_.TrovelCloseSession(open.session);
    }
}

TrovelSession* NetSessions::borrow(const std::string& server) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = std::find_if(open_.begin(), open_.end(), [&](const Open& open) {
        return open.server == server && !open.lent;
    });
    if (found == open_.end()) {
        TrovelSession* session = library_.TrovelOpenSession();
        if (!session) {
            return nullptr;
        }
        open_.push_back({server, session, 0, false});
        found = open_.end() - 1;
    }
    found->lastUse = ++uses_;
    found->lent = true;
    // Copied out before the trimming, whose erase can leave found invalid. The entry is already
    // marked lent, so it is not itself trimmed.
    TrovelSession* session = found->session;
    closeIdleBeyondTheLimit();
    return session;
}

void NetSessions::giveBack(TrovelSession* session) {
    std::lock_guard<std::mutex> hold(lock_);
    for (Open& open : open_) {
        if (open.session == session) {
            open.lent = false;
        }
    }
    closeIdleBeyondTheLimit();
}

void NetSessions::closeIdleBeyondTheLimit() {
    for (;;) {
        auto idle = [](const Open& open) { return !open.lent; };
        if (static_cast<size_t>(std::count_if(open_.begin(), open_.end(), idle)) <=
            kMaxIdleSessions) {
            return;
        }
        // More than kMaxIdleSessions entries are idle here, so the scan always finds one.
        auto oldest = open_.end();
        for (auto it = open_.begin(); it != open_.end(); ++it) {
            if (!it->lent && (oldest == open_.end() || it->lastUse < oldest->lastUse)) {
                oldest = it;
            }
        }
        library_.TrovelCloseSession(oldest->session);
        open_.erase(oldest);
    }
}

}  // namespace gtrx
