#include "netlib/nntp_reply.h"

#include <limits>
#include <vector>

#include "netlib/command_reply.h"

namespace trovel {
namespace {

std::vector<std::string_view> SplitAtBlanks(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while ((start = text.find_first_not_of(" \t", start)) != std::string_view::npos) {
        size_t end = std::min(text.find_first_of(" \t", start), text.size());
        fields.push_back(text.substr(start, end - start));
        start = end;
    }
    return fields;
}

std::optional<int32_t> ArticleNumber(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int32_t>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<int32_t>(value);
}

}  // namespace

std::optional<GroupReply> ParseGroupReply(std::string_view reply) {
    if (!ReplyAccepted(reply, "211")) {
        return std::nullopt;
    }
    std::vector<std::string_view> fields = SplitAtBlanks(reply);
    if (fields.size() < 5) {
        return std::nullopt;
    }
    std::optional<int32_t> count = ArticleNumber(fields[1]);
    std::optional<int32_t> first = ArticleNumber(fields[2]);
    std::optional<int32_t> last = ArticleNumber(fields[3]);
    if (!count || !first || !last) {
        return std::nullopt;
    }
    return GroupReply{*count, *first, *last, std::string(fields[4])};
}

}  // namespace trovel
