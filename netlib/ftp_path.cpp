/*
 * Splits ftp paths into components and finds the single CWD, if there is one, that leads from one
 * directory to another. Comparing components instead of text makes leading, doubled and trailing
 * slashes irrelevant.
 */
#include "netlib/ftp_path.h"

#include <algorithm>

#include "netlib/text_helpers.h"

namespace trovel {
namespace {

// Deeper paths are walked from the root instead of compared.
constexpr size_t kMaxComparedComponents = 64;

}  // namespace

std::vector<std::string_view> PathComponents(std::string_view path) {
    return SplitAtRuns(path, "/");
}

std::optional<std::string> RelativeStep(std::string_view directory, std::string_view path) {
    std::vector<std::string_view> here = PathComponents(directory);
    std::vector<std::string_view> there = PathComponents(path);
    if (here.size() > kMaxComparedComponents || there.size() > kMaxComparedComponents) {
        return std::nullopt;
    }
    size_t shared =
        std::mismatch(here.begin(), here.end(), there.begin(), there.end()).first - here.begin();
    // From "pub/a" to "pub/a/b", shared is 2 and the step is "b". Equal paths match neither test,
    // so they too are walked from the root.
    if (there.size() == here.size() + 1 && shared == here.size()) {
        return std::string(there.back());
    }
    if (here.size() == there.size() + 1 && shared == there.size()) {
        return "..";
    }
    return std::nullopt;
}

}  // namespace trovel
