#include "cache/body_compression.h"

#include <zlib.h>

#include <new>

namespace gtrx {
namespace {

// zlib's default level: on markup, level 9 saves about 1% more at three
// times the time (bench/cache_size_bench.cpp).
constexpr int kLevel = Z_DEFAULT_COMPRESSION;

// Deflate expands at most about 1032 to 1, so a larger size is damage, and
// must not become an allocation.
constexpr uint64_t kMostExpansion = 1032;

const Bytef* BytesOf(std::string_view text) {
    return reinterpret_cast<const Bytef*>(text.data());
}

}  // namespace

std::string CompressBody(std::string_view body) {
    std::string compressed(compressBound(body.size()), '\0');
    uLongf size = compressed.size();
    int result = compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, BytesOf(body),
                           body.size(), kLevel);
    if (result != Z_OK) {
        throw std::bad_alloc();  // the buffer is large enough, so only memory can be short
    }
    compressed.resize(size);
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
