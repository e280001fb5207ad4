// The form in which a cache keeps bodies: a zlib stream (deflate with its
// Adler-32 check), so that a body damaged on disk is found when it is read
// back instead of being handed on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gtrx {

std::string CompressBody(std::string_view body);

// Sets body to what compressed holds. False, body unspecified, when
// compressed is not one whole zlib stream of exactly size bytes.
bool UncompressBody(std::string_view compressed, uint64_t size, std::string& body);

}  // namespace gtrx
