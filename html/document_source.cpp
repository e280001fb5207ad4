/*
 * Hands out an in-memory document chunk by chunk.
 */
#include "html/document_source.h"

#include <algorithm>
#include <cstring>

namespace gtrx {

size_t MemorySource::read(char* out, size_t size) {
    // at_ never passes the end, so this cannot wrap.
    size_t count = std::min(size, bytes_.size() - at_);
    std::memcpy(out, bytes_.data() + at_, count);
    at_ += count;
    return count;
}

}  // namespace gtrx
