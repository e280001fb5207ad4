// Decoding a chunked HTTP body as its bytes arrive.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <string_view>

namespace trovel {

// Follows the chunk framing: size lines (hexadecimal, extensions ignored),
// chunk data each followed by its line end, the last chunk of size 0 and the
// trailer lines up to an empty line. Line ends are CR LF or a lone LF. A
// size line or trailer that grows without end, a size beyond 2^60, a
// missing line end after a chunk's data (a chunk longer than its size
// said) make the body malformed.
class ChunkedDecoder {
  public:
    // Passes the chunk data in arrived to out (a callable taking a
    // std::string_view and returning false to stop) and returns how many
    // bytes of arrived belong to the body: all of them, unless it ends (or
    // turns out malformed, or out stopped) inside.
    template <typename Out>
    size_t Take(std::string_view arrived, Out out) {
        size_t taken = 0;
        while (taken < arrived.size() && state_ != State::kDone && state_ != State::kMalformed) {
            if (state_ == State::kData) {
                size_t count =
                    static_cast<size_t>(std::min<uint64_t>(chunkLeft_, arrived.size() - taken));
                if (!out(arrived.substr(taken, count))) {
                    state_ = State::kMalformed;
                    stopped_ = true;
                    break;
                }
                taken += count;
                chunkLeft_ -= count;
                if (chunkLeft_ == 0) {
                    state_ = State::kDataEnd;
                }
            } else {
                TakeFramingByte(arrived[taken++]);
            }
        }
        return taken;
    }

    // The body ended with its trailer.
    bool done() const { return state_ == State::kDone; }
    // The framing broke (not when out stopped it).
    bool malformed() const { return state_ == State::kMalformed && !stopped_; }

  private:
    enum class State {
        kSize,      // the hexadecimal digits of a size line
        kSizeRest,  // its extensions, up to the line end
        kData,      // chunkLeft_ bytes of data
        kDataEnd,   // the line end after the data
        kTrailer,   // a trailer line (or the empty line that ends it)
        kDone,
        kMalformed,
    };

    void TakeFramingByte(char byte);
    void TakeSizeDigit(int value);
    // A line end (LF, or CR LF) ends the framing line: true when byte ends
    // it; the line is malformed when a CR stands alone.
    bool EndsLine(char byte);

    State state_ = State::kSize;
    uint64_t chunkLeft_ = 0;
    int significantDigits_ = 0;
    bool sawDigit_ = false;
    bool sawCr_ = false;
    size_t lineLength_ = 0;     // bytes of the framing line being read
    size_t lineContent_ = 0;    // those of them that are not its line end
    size_t trailerLength_ = 0;  // bytes of trailer so far
    bool stopped_ = false;
};

}  // namespace trovel
