/*
 * Finds, adds and sorts the hosts of a scheme slot, whose vector owns them while its hash index
 * points at them. Each host has its own heap allocation, so pointers to it stay good when the
 * vector grows.
 */
#include "engine/host.h"

#include "foundation/list_string.h"

#include <algorithm>

namespace gtrx {

CHost::CHost(std::string hostName, SchemeKind scheme)
    : name(std::move(hostName)), robotsState(scheme == SchemeFile ? RobotsNone : RobotsUnknown) {}

CHost* FindHost(const SchemeSlot& slot, std::string_view name) {
    auto found = slot.byName.find(name);
    return found == slot.byName.end() ? nullptr : found->second;
}

CHost* InsertHost(SchemeSlot& slot, std::unique_ptr<CHost> host) {
    CHost* inserted = slot.hosts.emplace_back(std::move(host)).get();
    try {
        // The key views the host's own name, so that name must not change while the host is
        // indexed.
        slot.byName.emplace(inserted->name, inserted);
    } catch (...) {
        // Without this, a failed insertion would leave a host in the vector that FindHost cannot
        // see.
        slot.hosts.pop_back();
        throw;
    }
    return inserted;
}

CHost& FindOrInsertHost(SchemeSlot& slot, std::string_view name, SchemeKind scheme) {
    if (CHost* host = FindHost(slot, name)) {
        return *host;
    }
    return *InsertHost(slot, std::make_unique<CHost>(std::string(name), scheme));
}

std::vector<CHost*> HostsByName(const SchemeSlot& slot) {
    std::vector<CHost*> hosts;
    hosts.reserve(slot.hosts.size());
    for (const auto& host : slot.hosts) {
        hosts.push_back(host.get());
    }
    std::sort(hosts.begin(), hosts.end(), [](const CHost* a, const CHost* b) {
        return CompareSignedBytes(a->name, b->name) < 0;
    });
    return hosts;
}

}  // namespace gtrx
