#include "html/byte_reader.h"

#include <cstring>

namespace gtrx {

bool ByteReader::comingBytesAre(std::string_view bytes) {
    if (end_ - begin_ < bytes.size() && !refill(bytes.size())) {
        return false;
    }
    return std::memcmp(buffer_ + begin_, bytes.data(), bytes.size()) == 0;
}

bool ByteReader::refill(size_t wanted) {
    if (begin_ > 0) {
        std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    while (end_ < wanted && !fileEnded_) {
        size_t got = file_.read(buffer_ + end_, sizeof buffer_ - end_);
        fileEnded_ = got == 0;
        end_ += got;
    }
    return end_ >= wanted;
}

}  // namespace gtrx
