// Any bytes as a robots file: the reading stays within the text, keeps only
// rules that the text holds, and every rule it keeps refuses the URLs it is
// a prefix of.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/robots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    gtrx::CHost host("h", gtrx::SchemeHttp);
    gtrx::ParseRobotsText(text, host);
    if (host.robotsState == gtrx::RobotsUnknown) {
        std::abort();  // a robots file read always settles the host's state
    }
    for (auto* rule = host.disallowRules.first(); rule;
         rule = gtrx::CSDList<gtrx::CSListString>::next(rule)) {
        std::string_view path = rule->text();
        if (path.empty() || text.find(path) == std::string_view::npos) {
            std::abort();
        }
        gtrx::UrlEntry entry;
        entry.urlText = "http://h" + std::string(path) + "/more";
        if (path.starts_with('/') && host.robotsState == gtrx::RobotsRules &&
            gtrx::CheckRobots(host, entry) != gtrx::RobotsRules) {
            std::abort();
        }
    }
    return 0;
}
