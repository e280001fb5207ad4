// Reading the one-line replies of a news server.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <string_view>

namespace trovel {

// The reply line up to its first CR or LF.
std::string_view ReplyLine(std::string_view received);

// A reply is accepted when it begins with the first digit of the expected
// code ("200" accepts 200 and 201).
bool ReplyAccepted(std::string_view reply, std::string_view expectedCode);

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
