/*
 * Moves a document through two fixed buffers: readRaw() fills the first from the source, and
 * refill() decodes from it into the second, which the reading methods consume. Both make room by
 * shifting what is still needed to the front, so a view of the decoded bytes does not outlast a
 * refill.
 */
#include "html/byte_reader.h"

#include <algorithm>
#include <cstring>

#include "html/text_util.h"
#include "html/utf8.h"

namespace gtrx {

bool ByteReader::comingBytesAreIgnoringCase(std::string_view bytes) {
    if (end_ - begin_ < bytes.size() && !refill(bytes.size())) {
        return false;
    }
    return StartsWithIgnoringCase(std::string_view(buffer_ + begin_, bytes.size()), bytes);
}

size_t ByteReader::read(char* out, size_t size) {
    if (begin_ == end_ && !refill(1)) {
        return 0;
    }
    size_t count = std::min(size, end_ - begin_);
    if (count < end_ - begin_) {
        // Steps back while the cut would fall inside a character: of "abc" and a two-byte
        // character, size 4 takes 3 bytes. When not even one character fits, the bytes are cut
        // after all, so that reading still advances.
        size_t whole = count;
        while (whole > 0 && IsUtf8Continuation(buffer_[begin_ + whole])) {
            --whole;
        }
        count = whole > 0 ? whole : count;
    }
    std::memcpy(out, buffer_ + begin_, count);
    begin_ += count;
    return count;
}

bool ByteReader::refill(size_t wanted) {
    // Everything before the hold, or before the last byte handed out if that comes first, may go.
    // With begin_ 100 and held_ 40, 40 bytes go, leaving begin_ 60 and held_ 0.
    size_t kept = std::min(held_, begin_ > 0 ? begin_ - 1 : 0);
    if (kept > 0) {
        std::memmove(buffer_, buffer_ + kept, end_ - kept);
        end_ -= kept;
        begin_ -= kept;
        held_ -= held_ == kNoHold ? 0 : kept;
    }
    bool needInput = rawBegin_ == rawEnd_;
    while (end_ - begin_ < wanted) {
        // At the end of the file, raw bytes still left go to the decoder once more, now with
        // fileEnded_ set.
        if (needInput && !readRaw() && rawBegin_ == rawEnd_) {
            break;
        }
        size_t consumed = 0;
        std::string_view input(raw_ + rawBegin_, rawEnd_ - rawBegin_);
        end_ +=
            decoder_.decode(input, buffer_ + end_, sizeof buffer_ - end_, fileEnded_, &consumed);
        rawBegin_ += consumed;
        // Nothing consumed: the bytes left begin a character that needs more.
        needInput = rawBegin_ == rawEnd_ || consumed == 0;
    }
    return end_ - begin_ >= wanted;
}

bool ByteReader::readRaw() {
    if (fileEnded_) {
        return false;
    }
    if (rawBegin_ > 0) {
        std::memmove(raw_, raw_ + rawBegin_, rawEnd_ - rawBegin_);
        rawEnd_ -= rawBegin_;
        rawBegin_ = 0;
    }
    size_t got = source_.read(raw_ + rawEnd_, sizeof raw_ - rawEnd_);
    // Only a read of nothing marks the end; a short read does not.
    fileEnded_ = got == 0;
    rawEnd_ += got;
    return got > 0;
}

}  // namespace gtrx
