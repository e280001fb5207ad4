#include "cache/body_compression.h"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace gtrx {
namespace {

// zlib's fastest level: every gather keeps what it fetches, so storing must
// cost little. On markup it stores in less than half the time of the
// default level (6) for a file about a quarter larger, 0.19 instead of 0.15
// of the HTML (bench/cache_size_bench.cpp); any level reads back the same.
constexpr int kLevel = 1;

// Deflate expands at most about 1032 to 1, so a larger size is damage, and
// must not become an allocation.
constexpr uint64_t kMostExpansion = 1032;

const Bytef* BytesOf(std::string_view text) {
    return reinterpret_cast<const Bytef*>(text.data());
}

// The smallest window that holds the whole body (at least zlib's least, at
// most its largest): a small body then costs a small state to set up, which
// otherwise takes longer than compressing it, and compresses as well.
int WindowBitsFor(size_t size) {
    int bits = 9;
    while (bits < MAX_WBITS && (size_t{1} << bits) < size + 262) {
        ++bits;
    }
    return bits;
}

}  // namespace

std::string CompressBody(std::string_view body) {
    int windowBits = WindowBitsFor(body.size());
    z_stream stream{};
    if (deflateInit2(&stream, kLevel, Z_DEFLATED, windowBits, std::max(1, windowBits - 7),
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc();  // the parameters are valid, so only memory can be short
    }
    std::string compressed(deflateBound(&stream, body.size()), '\0');
    stream.next_in = const_cast<Bytef*>(BytesOf(body));
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    int result = deflate(&stream, Z_FINISH);
    compressed.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::bad_alloc();  // the buffer is large enough, so only memory can be short
    }
    return compressed;
}

bool UncompressBody(std::string_view compressed, uint64_t size, std::string& body) {
    if (size > (compressed.size() + 1) * kMostExpansion) {
        return false;
    }
    body.assign(size, '\0');
    uLongf produced = size;
    uLong consumed = compressed.size();
    int result = uncompress2(reinterpret_cast<Bytef*>(body.data()), &produced, BytesOf(compressed),
                             &consumed);
    return result == Z_OK && produced == size && consumed == compressed.size();
}

}  // namespace gtrx
