// The bounds a user sets on the links a run follows, beyond their servers:
// the start directories, and include and exclude patterns.
#pragma once

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/url_entry.h"

namespace gtrx {

class RunScope {
  public:
    // Why the first of patterns (one a line, blank lines skipped) is no
    // ECMAScript regular expression: the pattern and the reason; none when
    // all are.
    static std::optional<std::string> PatternError(std::string_view patterns);

    // Takes the settings' patterns, which PatternError has passed: a link's
    // normalised URL must contain a match of one of include (when there is
    // one) and of none of exclude.
    void setPatterns(std::string_view include, std::string_view exclude);

    // With noParent, links stay below the start directories.
    void setNoParent(bool noParent) { noParent_ = noParent; }

    // The directory of start (its URL up to the last "/" of its path) is a
    // start directory: start is a start or project-file URL, or one that such
    // a URL was redirected to.
    void addStartDirectory(const UrlEntry& start);

    // Whether a link to entry is within the bounds. http and https of one
    // server share their directories.
    bool allows(const UrlEntry& entry) const;

  private:
    std::vector<std::regex> include_;
    std::vector<std::regex> exclude_;
    bool noParent_ = false;
    std::vector<std::string> startDirectories_;  // as DirectoryKey makes them
};

}  // namespace gtrx
