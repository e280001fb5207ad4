#include "foundation/error.h"

#include <utility>

namespace gtrx {

Error::Error(ErrorKind kind, int systemError, std::string name)
    : status_(kind, systemError, std::move(name)), description_(status_.ToString()) {}

}  // namespace gtrx
