// Reading the GROUP reply of a news server.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <string_view>

namespace trovel {

// What a GROUP reply ("211 count first last group") tells.
struct GroupReply {
    int32_t count;
    int32_t first;
    int32_t last;
    std::string group;
};

// The fields of an accepted GROUP reply, or none when the reply is refused or
// lacks one of them. Numbers are decimal and not negative.
std::optional<GroupReply> ParseGroupReply(std::string_view reply);

}  // namespace trovel
