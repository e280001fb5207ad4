#include "engine/net_sessions.h"

#include <algorithm>

namespace gtrx {

NetSessions::~NetSessions() {
    for (const Open& open : open_) {
        library_.TrovelCloseSession(open.session);
    }
}

TrovelSession* NetSessions::sessionFor(const std::string& server) {
    auto found = std::find_if(open_.begin(), open_.end(),
                              [&](const Open& open) { return open.server == server; });
    if (found == open_.end()) {
        if (open_.size() == kMaxSessions) {
            auto oldest = std::min_element(
                open_.begin(), open_.end(),
                [](const Open& a, const Open& b) { return a.lastUse < b.lastUse; });
            library_.TrovelCloseSession(oldest->session);
            open_.erase(oldest);
        }
        TrovelSession* session = library_.TrovelOpenSession();
        if (!session) {
            return nullptr;
        }
        library_.TrovelSetSessionBlockingHook(session, hook_, hookContext_);
        open_.push_back({server, session, 0});
        found = open_.end() - 1;
    }
    found->lastUse = ++uses_;
    return found->session;
}

void NetSessions::setBlockingHook(TrovelBlockingHook hook, void* context) {
    hook_ = hook;
    hookContext_ = context;
    for (const Open& open : open_) {
        library_.TrovelSetSessionBlockingHook(open.session, hook, context);
    }
}

}  // namespace gtrx
