/*
 * Decides which URLs a run may take. Patterns arrive as text with one regular expression per line;
 * PatternError tries them, and setPatterns compiles and keeps them. setPatterns lets a regex_error
 * through, so both texts should have passed PatternError before. For each URL, allows asks in turn
 * whether it lies under a start directory (when noParent_ is set), whether an include pattern
 * matches and whether an exclude pattern does.
 */
#include "engine/run_scope.h"

#include <algorithm>

namespace gtrx {
namespace {

// URLs are matched up to this length: longer ones the network library
// refuses anyway, and the matcher's recursion grows with the text.
constexpr size_t kLongestMatchedUrl = 4096;

// Calls take(pattern) for each line of patterns that holds one.
template <typename Take>
void ForEachPattern(std::string_view patterns, Take take) {
    while (!patterns.empty()) {
        // Limiting npos to the size lets a last line without a break end the loop: "a\r\n\nb"
        // gives "a" and "b".
        size_t end = std::min(patterns.find('\n'), patterns.size());
        std::string_view line = patterns.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            take(line);
        }
        patterns.remove_prefix(std::min(end + 1, patterns.size()));
    }
}

std::regex Compiled(std::string_view pattern) {
    return std::regex(pattern.begin(), pattern.end(), std::regex::ECMAScript);
}

std::vector<std::regex> CompiledAll(std::string_view patterns) {
    std::vector<std::regex> compiled;
    ForEachPattern(patterns, [&](std::string_view line) { compiled.push_back(Compiled(line)); });
    return compiled;
}

bool AnyMatches(const std::vector<std::regex>& patterns, std::string_view url) {
    url = url.substr(0, kLongestMatchedUrl);
    return std::any_of(patterns.begin(), patterns.end(), [url](const std::regex& pattern) {
        // A match given up this way keeps the URL out when the list is include_, but lets it pass
        // when it is exclude_.
        try {
            return std::regex_search(url.begin(), url.end(), pattern);
        } catch (const std::regex_error&) {
            return false;  // too complex to match: no match
        }
    });
}

// The server and path of url up to the last "/" before its query; http and
// https have one key.
std::string DirectoryKey(const UrlEntry& url) {
    std::string_view text = url.urlText;
    size_t pathStart = UrlPathStart(text);
    std::string_view path = text.substr(pathStart, text.find('?', pathStart) - pathStart);
    path = path.substr(0, path.rfind('/') + 1);
    std::string scheme = IsWebScheme(url.schemeKind) ? "web" : SchemeName(url.schemeKind);
    return scheme + "://" + url.hostName + std::string(path);
}

}  // namespace

std::optional<std::string> RunScope::PatternError(std::string_view patterns) {
    std::optional<std::string> error;
    ForEachPattern(patterns, [&](std::string_view line) {
        // ForEachPattern cannot be stopped early, so later lines are passed over and the first
        // error stays.
        if (error) {
            return;
        }
        try {
            Compiled(line);
        } catch (const std::regex_error& e) {
            error = "\"" + std::string(line) + "\": " + e.what();
        }
    });
    return error;
}

void RunScope::setPatterns(std::string_view include, std::string_view exclude) {
    include_ = CompiledAll(include);
    exclude_ = CompiledAll(exclude);
}

void RunScope::addStartDirectory(const UrlEntry& start) {
    std::string key = DirectoryKey(start);
    if (std::find(startDirectories_.begin(), startDirectories_.end(), key) ==
        startDirectories_.end()) {
        startDirectories_.push_back(std::move(key));
    }
}

bool RunScope::allows(const UrlEntry& entry) const {
    if (noParent_) {
        std::string key = DirectoryKey(entry);
        // Keys are compared as prefixes, and the closing "/" matters: "/doc/" covers "/doc/a/" but
        // not "/docs/". Without a start directory nothing is allowed.
        if (std::none_of(
                startDirectories_.begin(), startDirectories_.end(),
                [&key](const std::string& directory) { return key.starts_with(directory); })) {
            return false;
        }
    }
    if (!include_.empty() && !AnyMatches(include_, entry.urlText)) {
        return false;
    }
    // Exclude wins over include, and an empty list excludes nothing.
    return !AnyMatches(exclude_, entry.urlText);
}

}  // namespace gtrx
