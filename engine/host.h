// The servers of a run: one CHost per scheme and host name, in scheme slots.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/robots_rules.h"
#include "engine/url_entry.h"

namespace gtrx {

enum HostFailState : uint32_t {
    HostOk = 0,
    HostFailedOnce = 1,  // failed to answer once; the next time the user is asked
    HostSkipped = 2,     // given up: its URLs are no longer fetched or listed
};

enum RobotsState : uint32_t {
    RobotsUnknown = 0,  // robots file not fetched yet
    RobotsNone = 1,     // no restriction
    RobotsRules = 2,    // the robots group's rules apply
    RobotsDenyAll = 3,  // the whole host is disallowed
    // The robots file could not be had (a server error, or no answer): the
    // host is left alone for the rest of the run.
    RobotsUnreachable = 4,
};

// One server of one scheme, kept for the whole run.
class CHost {
  public:
    // A file host needs no robots file, so it starts in RobotsNone.
    CHost(std::string name, SchemeKind scheme);
    CHost(const CHost&) = delete;
    CHost& operator=(const CHost&) = delete;

    std::string name;  // equal to the hostName of its entries
    HostFailState failState = HostOk;
    RobotsState robotsState = RobotsUnknown;
    // Inline images of this host that failed since the last one retrieved.
    uint32_t imageFailuresInARow = 0;
    RobotsGroup robots;                 // what its robots file says to the program
    std::vector<std::string> sitemaps;  // the sitemaps its robots file names
    bool sitemapsListed = false;        // their URLs (and /sitemap.xml's) are listed
    // Entries of this host that failed in the run, oldest first. They belong
    // to the run, not to the host.
    std::vector<UrlEntry*> failedUrls;
};

// The hosts of one scheme in a run, found by name through a hash index, so
// that a page linking to thousands of servers costs time in proportion.
struct SchemeSlot {
    const std::string* proxy = nullptr;         // the http slot's proxy "host:port", if any
    std::vector<std::unique_ptr<CHost>> hosts;  // in the order they were met
    std::unordered_map<std::string_view, CHost*> byName;  // keys view the hosts' names
};

// The host named exactly name, or null.
CHost* FindHost(const SchemeSlot& slot, std::string_view name);

// Adds host to slot and returns it. Callers look the name up first, so
// names are unique per slot.
CHost* InsertHost(SchemeSlot& slot, std::unique_ptr<CHost> host);

// The host named exactly name in slot, created for scheme when missing.
CHost& FindOrInsertHost(SchemeSlot& slot, std::string_view name, SchemeKind scheme);

// The slot's hosts in ascending order of name, byte by byte, each byte
// compared as a signed value, case counting.
std::vector<CHost*> HostsByName(const SchemeSlot& slot);

}  // namespace gtrx
