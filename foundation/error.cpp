/*
 * Both constructors end in a Status, whose text is built once for what().
 */
#include "foundation/error.h"

#include <utility>

namespace gtrx {

Error::Error(ErrorKind kind, int systemError, std::string name)
    : Error(Status(kind, systemError, std::move(name))) {}

// Reads status_, initialized first by declaration order, because failure has been moved from.
Error::Error(Status failure) : status_(std::move(failure)), description_(status_.ToString()) {}

}  // namespace gtrx
