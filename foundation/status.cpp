/*
 * Builds worded failures and the trace text of a Status.
 */
#include "foundation/status.h"

#include <cstring>
#include <utility>

namespace gtrx {

Status Status::Worded(ErrorKind kind, std::string message, int systemError, std::string subject) {
    // Made as an ordinary failure first; the message is the only addition.
    Status failure(kind, systemError, std::move(subject));
    failure.message_ = std::move(message);
    return failure;
}

std::string Status::ToString() const {
    if (ok()) {
        return "ok";
    }
    // message_ is left out, so a worded FileOpen with subject "a" and error 0 reads "error kind
    // 101: a".
    std::string text = "error kind " + std::to_string(static_cast<uint32_t>(*kind_));
    if (!subject_.empty()) {
        text += ": " + subject_;
    }
    if (systemError_ != 0) {
        text += std::string(" (") + std::strerror(systemError_) + ")";
    }
    return text;
}

}  // namespace gtrx
