// Any bytes as a robots file: the reading settles the host's state, keeps
// only patterns that the text holds (both normalised), and each Disallow pattern
// without wildcards refuses the paths it is a prefix of unless an Allow
// pattern at least as long matches too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/robots.h"
#include "engine/url_normalisation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    gtrx::CHost host("h", gtrx::SchemeHttp);
    gtrx::ParseRobotsText(text, host);
    if (host.robotsState == gtrx::RobotsUnknown || host.robotsState == gtrx::RobotsUnreachable ||
        (host.robotsState == gtrx::RobotsNone) != host.robots.rules.empty()) {
        std::abort();
    }
    std::string normalisedText;
    gtrx::AppendNormalisedEncoding(normalisedText, text);
    for (const gtrx::RobotsRule& rule : host.robots.rules) {
        const std::string& pattern = rule.pattern;
        if (pattern.empty()) {
            std::abort();
        }
        if (rule.allow || !pattern.starts_with('/') ||
            pattern.find_first_of("*$") != std::string::npos) {
            continue;
        }
        if (normalisedText.find(pattern) == std::string::npos) {
            std::abort();  // a plain pattern is the text's own
        }
        bool allowedToo = false;
        for (const gtrx::RobotsRule& other : host.robots.rules) {
            allowedToo = allowedToo || (other.allow && other.pattern.size() >= pattern.size());
        }
        if (!allowedToo && gtrx::RobotsAllow(host.robots, pattern + "/more")) {
            std::abort();
        }
    }
    return 0;
}
