/*
 * Checks the code of a GROUP reply and converts its fields, giving none as soon as one is
 * unusable, so a caller never gets a partly filled result.
 */
#include "netlib/nntp_reply.h"

#include <limits>
#include <vector>

#include "netlib/command_reply.h"
#include "netlib/text_helpers.h"

namespace trovel {
namespace {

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
        // Testing after each digit keeps value below 2^31 before the next multiplication, so a
        // long run of digits cannot overflow the int64_t.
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
    std::vector<std::string_view> fields = SplitAtRuns(reply, " \t");
    // Field 0 is the code, so five fields reach just to the group name; later ones are ignored.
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
