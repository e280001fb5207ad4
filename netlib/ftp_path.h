// Paths of ftp URLs, and how a kept control connection moves between them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trovel {

// The components of path between its slashes; empty ones are skipped, so
// "pub//a/" has the two components "pub" and "a".
std::vector<std::string_view> PathComponents(std::string_view path);

// How to reach path from directory, where the server stands, with one CWD:
// path's last component when path lies one level below directory, ".." when
// it is directory's parent. None when path must be walked from the root:
// any other place, or paths too deep to compare.
std::optional<std::string> RelativeStep(std::string_view directory, std::string_view path);

}  // namespace trovel
