#include "netlib/library_state.h"

#include <utility>

namespace trovel {

LibraryState& Library() {
    static LibraryState state;
    return state;
}

std::string SharedSettings::userAgentHeader() const {
    std::lock_guard<std::mutex> hold(lock_);
    return userAgentHeader_;
}

void SharedSettings::setUserAgentHeader(std::string header) {
    std::lock_guard<std::mutex> hold(lock_);
    userAgentHeader_ = std::move(header);
}

std::string SharedSettings::newsServer() const {
    std::lock_guard<std::mutex> hold(lock_);
    return newsServer_;
}

void SharedSettings::setNewsServer(std::string server) {
    std::lock_guard<std::mutex> hold(lock_);
    newsServer_ = std::move(server);
}

std::string SharedSettings::csoQuery() const {
    std::lock_guard<std::mutex> hold(lock_);
    return csoQuery_;
}

void SharedSettings::setCsoQuery(std::string query) {
    std::lock_guard<std::mutex> hold(lock_);
    csoQuery_ = std::move(query);
}

}  // namespace trovel
