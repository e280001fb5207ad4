// Scanning runs of bytes sixteen at a time: the converter's inner loops look
// for the few bytes that matter (the end of a tag, a byte that needs a code)
// in text where most bytes do not.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gtrx {
namespace byte_scan {

// Sixteen bytes as one vector (a GCC and Clang extension, which compiles to
// plain code where the target has no vector unit).
using Block = unsigned char __attribute__((vector_size(16)));
// What comparing blocks gives: each byte all ones where the comparison holds.
using Mask = signed char __attribute__((vector_size(16)));

inline Block LoadBlock(const char* bytes) {
    Block block;
    std::memcpy(&block, bytes, sizeof block);
    return block;
}

// The index of the first byte of hits that is set, or sizeof(Block) when
// none is.
inline size_t FirstSet(Mask hits) {
#if defined(__SSE2__)
    // One bit per byte; the bit above them all stands for "none".
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(std::bit_cast<__m128i>(hits)));
    return std::countr_zero(bits | (1u << sizeof(Block)));
#else
    uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    for (size_t half = 0; half < 2; ++half) {
        if (halves[half] != 0) {
            int bit = std::endian::native == std::endian::little ? std::countr_zero(halves[half])
                                                                 : std::countl_zero(halves[half]);
            return half * 8 + bit / 8;
        }
    }
    return sizeof(Block);
#endif
}

// One bit per byte of hits, the first byte's lowest.
inline uint32_t MaskBits(Mask hits) {
#if defined(__SSE2__)
    return static_cast<uint32_t>(_mm_movemask_epi8(std::bit_cast<__m128i>(hits)));
#else
    uint32_t bits = 0;
    for (size_t i = 0; i < sizeof(Block); ++i) {
        bits |= (hits[i] != 0 ? 1u : 0u) << i;
    }
    return bits;
#endif
}

// The length of the run at the start of bytes that holds no stop: whole
// blocks, where blockStops marks the stops of a block, the last of them
// overlapping the one before; bytes shorter than a block byte by byte, where
// byteStops tells a stop.
template <typename BlockTest, typename ByteTest>
size_t RunUntil(std::string_view bytes, BlockTest blockStops, ByteTest byteStops) {
    size_t at = 0;
    for (; at + sizeof(Block) <= bytes.size(); at += sizeof(Block)) {
        size_t first = FirstSet(blockStops(LoadBlock(bytes.data() + at)));
        if (first < sizeof(Block)) {
            return at + first;
        }
    }
    if (at > 0 && at < bytes.size()) {
        size_t last = bytes.size() - sizeof(Block);
        uint32_t stops = MaskBits(blockStops(LoadBlock(bytes.data() + last))) >> (at - last);
        return stops != 0 ? at + std::countr_zero(stops) : bytes.size();
    }
    while (at < bytes.size() && !byteStops(static_cast<unsigned char>(bytes[at]))) {
        ++at;
    }
    return at;
}

}  // namespace byte_scan

// The length of the run at the start of bytes that holds none of Stops.
template <unsigned char... Stops>
size_t RunWithout(std::string_view bytes) {
    static constexpr std::array<bool, 256> kStops = [] {
        std::array<bool, 256> stops{};
        ((stops[Stops] = true), ...);
        return stops;
    }();
    return byte_scan::RunUntil(
        bytes, [](byte_scan::Block block) { return ((block == Stops) | ...); },
        [](unsigned char c) { return kStops[c]; });
}

// Plain text: printable ASCII (0x20 to 0x7E) other than "<", the bytes that
// flat-file text takes as they are.
inline bool IsPlainTextByte(unsigned char c) {
    return c >= 0x20 && c <= 0x7E && c != '<';
}
// The bytes of block that are no plain text.
inline byte_scan::Mask NotPlainText(byte_scan::Block block) {
    return (block - 0x20 > 0x5E) | (block == '<');
}

// The length of the run of plain text at the start of bytes.
inline size_t PrintableAsciiRun(std::string_view bytes) {
    return byte_scan::RunUntil(bytes, NotPlainText,
                               [](unsigned char c) { return !IsPlainTextByte(c); });
}

}  // namespace gtrx
