// Forward reading of a file through a fixed buffer.
#pragma once

#include <cstddef>
#include <string_view>

#include "foundation/file.h"

namespace gtrx {

// Reads an open file byte by byte without a system call per byte, and can
// look a few bytes ahead without consuming them. Memory stays fixed whatever
// the file's size. The file must outlive the reader and is read from its
// current position on. Read failures raise Error FileRead.
class ByteReader {
  public:
    static constexpr size_t kMaxLookAhead = 16;

    explicit ByteReader(File& file) : file_(file) {}
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    // The next byte (0 to 255), or -1 at the end of the file.
    int next() {
        if (begin_ == end_ && !refill(1)) {
            return -1;
        }
        return static_cast<unsigned char>(buffer_[begin_++]);
    }

    // Whether the coming bytes are exactly bytes (at most kMaxLookAhead of
    // them); consumes nothing.
    bool comingBytesAre(std::string_view bytes);

    // Consumes count bytes that comingBytesAre() has just seen.
    void skip(size_t count) { begin_ += count; }

  private:
    // Makes at least wanted bytes available unless the file ends first.
    bool refill(size_t wanted);

    File& file_;
    char buffer_[64 * 1024];
    size_t begin_ = 0;
    size_t end_ = 0;
    bool fileEnded_ = false;
};

}  // namespace gtrx
