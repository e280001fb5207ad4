// Reading a robots file as RFC 9309 says, and matching paths against the
// rules it holds for one crawler.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gtrx {

// Crawlers read at least this much of a robots file; the rest is left.
inline constexpr size_t kMaxRobotsFileBytes = 500 * 1024;

// An Allow or Disallow line: its path pattern, percent-encoding normalised as
// URLs are (url_normalisation.h), where "*" stands for any text and a "$" at
// the end for the end of the path.
struct RobotsRule {
    std::string pattern;
    bool allow = false;
};

// What the groups of a robots file that apply to one crawler say, merged:
// the groups naming its product token, else those for "*", else none.
struct RobotsGroup {
    std::vector<RobotsRule> rules;  // empty Allow and Disallow values are no rules
    uint32_t crawlDelayMs = 0;      // the largest Crawl-delay, 0 when none
};

// What a robots file says to one crawler: the group that applies to it, and
// the sitemaps it names (Sitemap lines, which belong to no group).
struct RobotsFile {
    RobotsGroup group;
    std::vector<std::string> sitemaps;
};

// The robots file text (its first kMaxRobotsFileBytes) for the crawler whose
// product token is agent, compared without regard to case with the leading
// token characters (letters, "_" and "-") of each User-agent value. Lines
// end in CR, LF or both; "#" starts a comment; field names ignore case;
// lines of other fields are skipped; rules before any User-agent line belong
// to no group. Never fails: what cannot be read is skipped.
RobotsFile ReadRobotsFile(std::string_view text, std::string_view agent);

// Whether group lets the crawler fetch path (a normalised URL's text from
// the "/" of its path on, query included): the rule whose pattern matches
// with the most bytes decides, Allow winning a tie; no match allows.
bool RobotsAllow(const RobotsGroup& group, std::string_view path);

// Whether group disallows every path: a Disallow of "/" (or "/*") and no
// Allow rule.
bool RobotsDenyEverything(const RobotsGroup& group);

}  // namespace gtrx
