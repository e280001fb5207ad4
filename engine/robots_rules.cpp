#include "engine/robots_rules.h"

#include <strings.h>
#include <algorithm>
#include <cmath>

#include "engine/url_normalisation.h"

namespace gtrx {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The product token at the start of a User-agent value ("Name/1.0" names
// Name).
std::string_view ProductToken(std::string_view value) {
    size_t end = 0;
    while (end < value.size() &&
           ((value[end] >= 'a' && value[end] <= 'z') || (value[end] >= 'A' && value[end] <= 'Z') ||
            value[end] == '_' || value[end] == '-')) {
        ++end;
    }
    return value.substr(0, end);
}

// Seconds, perhaps with a fraction, as milliseconds; 0 when value is none.
uint32_t DelayMilliseconds(std::string_view value) {
    double seconds = 0;
    double scale = 1;
    bool fraction = false;
    bool digits = false;
    for (char c : value) {
        if (c >= '0' && c <= '9') {
            digits = true;
            if (fraction) {
                scale /= 10;
                seconds += (c - '0') * scale;
            } else {
                seconds = seconds * 10 + (c - '0');
            }
        } else if (c == '.' && !fraction) {
            fraction = true;
        } else {
            return 0;
        }
    }
    constexpr double kLongest = UINT32_MAX / 1000.0;
    return digits ? static_cast<uint32_t>(std::lround(std::min(seconds, kLongest) * 1000)) : 0;
}

struct Group {
    bool forAgent = false;
    bool forAll = false;
    RobotsGroup rules;
};

// The groups of a robots file, line by line.
class RobotsReader {
  public:
    explicit RobotsReader(std::string_view agent) : agent_(agent) {}

    void line(std::string_view text) {
        text = text.substr(0, text.find('#'));
        size_t colon = text.find(':');
        if (colon == std::string_view::npos) {
            return;
        }
        std::string_view name = Trimmed(text.substr(0, colon));
        std::string_view value = Trimmed(text.substr(colon + 1));
        if (EqualsIgnoringCase(name, "sitemap")) {
            if (!value.empty()) {
                sitemaps_.emplace_back(value);
            }
        } else if (EqualsIgnoringCase(name, "user-agent")) {
            userAgent(value);
        } else if (groups_.empty()) {
            return;  // a rule of no group
        } else if (EqualsIgnoringCase(name, "allow") || EqualsIgnoringCase(name, "disallow")) {
            rulesBegun_ = true;
            if (!value.empty()) {
                RobotsRule rule;
                AppendNormalisedEncoding(rule.pattern, value);
                rule.allow = name.size() == 5;
                groups_.back().rules.rules.push_back(std::move(rule));
            }
        } else if (EqualsIgnoringCase(name, "crawl-delay")) {
            rulesBegun_ = true;
            uint32_t& delay = groups_.back().rules.crawlDelayMs;
            delay = std::max(delay, DelayMilliseconds(value));
        }
    }

    RobotsFile result() const {
        bool own = std::any_of(groups_.begin(), groups_.end(),
                               [](const Group& group) { return group.forAgent; });
        RobotsGroup merged;
        for (const Group& group : groups_) {
            if (own ? group.forAgent : group.forAll) {
                merged.rules.insert(merged.rules.end(), group.rules.rules.begin(),
                                    group.rules.rules.end());
                merged.crawlDelayMs = std::max(merged.crawlDelayMs, group.rules.crawlDelayMs);
            }
        }
        return {merged, sitemaps_};
    }

  private:
    // User-agent lines after rules begin a new group.
    void userAgent(std::string_view value) {
        if (groups_.empty() || rulesBegun_) {
            groups_.emplace_back();
            rulesBegun_ = false;
        }
        Group& group = groups_.back();
        if (value == "*") {
            group.forAll = true;
        } else if (std::string_view token = ProductToken(value);
                   !token.empty() && EqualsIgnoringCase(token, agent_)) {
            group.forAgent = true;
        }
    }

    std::string_view agent_;
    std::vector<Group> groups_;
    std::vector<std::string> sitemaps_;
    bool rulesBegun_ = false;
};

// Whether pattern matches path from its start: "*" matches any text, a
// final "$" the end of path.
bool Matches(std::string_view pattern, std::string_view path) {
    bool anchored = pattern.ends_with('$');
    if (anchored) {
        pattern.remove_suffix(1);
    }
    size_t star = pattern.find('*');
    std::string_view head = pattern.substr(0, star);
    if (!path.starts_with(head)) {
        return false;
    }
    if (star == std::string_view::npos) {
        return !anchored || path.size() == head.size();
    }
    size_t at = head.size();
    pattern.remove_prefix(star + 1);
    // Each piece between stars is found at its first place after the one
    // before: an earlier place never keeps a later piece from matching.
    while (true) {
        star = pattern.find('*');
        std::string_view piece = pattern.substr(0, star);
        if (star == std::string_view::npos) {
            if (!anchored) {
                return path.find(piece, at) != std::string_view::npos;
            }
            return path.size() >= at + piece.size() && path.ends_with(piece);
        }
        size_t found = path.find(piece, at);
        if (found == std::string_view::npos) {
            return false;
        }
        at = found + piece.size();
        pattern.remove_prefix(star + 1);
    }
}

}  // namespace

RobotsFile ReadRobotsFile(std::string_view text, std::string_view agent) {
    text = text.substr(0, kMaxRobotsFileBytes);
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    RobotsReader reader(agent);
    while (!text.empty()) {
        size_t end = std::min(text.find_first_of("\r\n"), text.size());
        reader.line(text.substr(0, end));
        text.remove_prefix(end);
        text.remove_prefix(std::min(text.find_first_not_of("\r\n"), text.size()));
    }
    return reader.result();
}

bool RobotsAllow(const RobotsGroup& group, std::string_view path) {
    const RobotsRule* decisive = nullptr;
    for (const RobotsRule& rule : group.rules) {
        if (!Matches(rule.pattern, path)) {
            continue;
        }
        if (!decisive || rule.pattern.size() > decisive->pattern.size() ||
            (rule.pattern.size() == decisive->pattern.size() && rule.allow)) {
            decisive = &rule;
        }
    }
    return !decisive || decisive->allow;
}

bool RobotsDenyEverything(const RobotsGroup& group) {
    bool all = false;
    for (const RobotsRule& rule : group.rules) {
        if (rule.allow) {
            return false;
        }
        all = all || rule.pattern == "/" || rule.pattern == "/*";
    }
    return all;
}

}  // namespace gtrx
