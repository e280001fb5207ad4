#include "engine/host.h"

namespace gtrx {

CHost::CHost(std::string hostName, SchemeKind scheme)
    : name(std::move(hostName)), robotsState(scheme == SchemeFile ? RobotsNone : RobotsUnknown) {}

int CHost::compare(const CSDListItem& other) const {
    return CompareSignedBytes(name, static_cast<const CHost&>(other).name);
}

CHost* FindHost(const SchemeSlot& slot, std::string_view name) {
    for (CHost* host = slot.hosts.first(); host; host = CSDList<CHost>::next(host)) {
        if (host->name == name) {
            return host;
        }
    }
    return nullptr;
}

CHost* InsertHost(SchemeSlot& slot, std::unique_ptr<CHost> host) {
    return slot.hosts.insertSorted(std::move(host));
}

CHost& FindOrInsertHost(SchemeSlot& slot, std::string_view name, SchemeKind scheme) {
    if (CHost* host = FindHost(slot, name)) {
        return *host;
    }
    return *InsertHost(slot, std::make_unique<CHost>(std::string(name), scheme));
}

}  // namespace gtrx
