/*
 * Composes the description once, in the constructor, so what() can hand out a stored string
 * without allocating; a name or system error is added only when present.
 */
#include "foundation/error.h"

#include <cstring>

namespace gtrx {

Error::Error(ErrorKind kind, int systemError, std::string name)
    : kind_(kind), systemError_(systemError), name_(std::move(name)) {
    description_ = "error kind " + std::to_string(static_cast<uint32_t>(kind_));
    if (!name_.empty()) {
        description_ += ": " + name_;
    }
    if (systemError_ != 0) {
        description_ += std::string(" (") + std::strerror(systemError_) + ")";
    }
}

}  // namespace gtrx
