// Any bytes as the first piece of an FTP or SMTP reply, cut as the socket
// layer cuts it: judging the reply and reading the server kind from it must
// stay within the reply buffer. The same bytes, split at their first NUL, as
// a kept connection's directory and a requested path.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "netlib/command_reply.h"
#include "netlib/ftp_listing.h"
#include "netlib/ftp_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    char reply[trovel::kReplySize] = {};
    std::string_view piece = bytes.substr(0, trovel::kReplySize - 1);
    memcpy(reply, piece.data(), piece.size());

    std::string_view line = trovel::ReplyLine(reply);
    if (line.size() > strlen(reply) || line.find_first_of("\r\n") != std::string_view::npos) {
        std::abort();
    }
    for (const char* code : {"220", "250", "331", "354"}) {
        trovel::ReplyAccepted(line, code);
    }
    trovel::ServerKindNamedIn(line, trovel::KindSource::kSystemReply);
    trovel::ServerKindNamedIn(line, trovel::KindSource::kGreeting);

    size_t split = std::min(bytes.find('\0'), bytes.size());
    std::string_view directory = bytes.substr(0, split);
    std::string_view path = bytes.substr(std::min(split + 1, bytes.size()));
    if (std::optional<std::string> step = trovel::RelativeStep(directory, path)) {
        if (step->empty() || step->find('/') != std::string::npos) {
            std::abort();
        }
    }
    return 0;
}
