#include "netlib/chunked_decoder.h"

namespace trovel {
namespace {

// Longest size line (with its extensions) and trailer that a body may have.
constexpr size_t kMaxFramingLine = 4096;
constexpr size_t kMaxTrailer = 64 * 1024;
// Fifteen hexadecimal digits: no chunk comes near it, and sizes cannot
// overflow.
constexpr int kMaxSizeDigits = 15;

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

bool ChunkedDecoder::EndsLine(char byte) {
    if (byte == '\n') {
        return true;
    }
    if (sawCr_) {
        state_ = State::kMalformed;
    }
    sawCr_ = byte == '\r';
    return false;
}

void ChunkedDecoder::TakeSizeDigit(int value) {
    // Leading zeros count for nothing.
    if ((chunkLeft_ != 0 || value != 0) && ++significantDigits_ > kMaxSizeDigits) {
        state_ = State::kMalformed;
        return;
    }
    chunkLeft_ = chunkLeft_ * 16 + static_cast<uint64_t>(value);
    sawDigit_ = true;
}

void ChunkedDecoder::TakeFramingByte(char byte) {
    if (++lineLength_ > kMaxFramingLine ||
        (state_ == State::kTrailer && ++trailerLength_ > kMaxTrailer)) {
        state_ = State::kMalformed;
        return;
    }
    if (state_ == State::kSize) {
        if (int value = HexValue(byte); value >= 0) {
            TakeSizeDigit(value);
            return;
        }
        if (!sawDigit_) {
            state_ = State::kMalformed;
            return;
        }
        state_ = State::kSizeRest;
    }
    bool lineEnds = EndsLine(byte);
    if (state_ == State::kMalformed) {
        return;
    }
    if (!lineEnds) {
        // Extensions and trailer fields are read past; the line end after
        // the data must follow at once.
        if (state_ == State::kDataEnd && byte != '\r') {
            state_ = State::kMalformed;
        }
        lineContent_ += byte == '\r' ? 0 : 1;
        return;
    }
    bool emptyLine = lineContent_ == 0;
    lineLength_ = lineContent_ = 0;
    sawCr_ = false;
    switch (state_) {
        case State::kSizeRest:
            state_ = chunkLeft_ == 0 ? State::kTrailer : State::kData;
            significantDigits_ = 0;
            sawDigit_ = false;
            break;
        case State::kDataEnd:
            state_ = State::kSize;
            break;
        case State::kTrailer:
            if (emptyLine) {
                state_ = State::kDone;
            }
            break;
        default:
            break;
    }
}

}  // namespace trovel
