// Turning a document's bytes into UTF-8.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <string_view>

#include "html/character_set.h"

namespace gtrx {

// Decodes a document, block by block, from its character set into UTF-8.
// The output is always well-formed UTF-8: in UTF-8 documents a byte that
// UTF-8 cannot hold is read as Windows-1252 (how such stray bytes are meant
// in practice); any other undecodable byte, and an unpaired UTF-16
// surrogate, becomes U+FFFD. A byte-order mark that starts the document is
// dropped. Memory is fixed.
class CharsetDecoder {
  public:
    // Room out needs for decode to make progress. An input byte yields at
    // most three bytes of output in the character sets decoded here.
    static constexpr size_t kOutputSlack = 16;

    explicit CharsetDecoder(const Charset& charset);
    ~CharsetDecoder();
    CharsetDecoder(const CharsetDecoder&) = delete;
    CharsetDecoder& operator=(const CharsetDecoder&) = delete;

    // Decodes from input into out (capacity bytes) and returns the number of
    // bytes written; *consumed receives the number of input bytes used. A
    // character cut off by the end of input is left unconsumed, to be decoded
    // with the bytes that follow, unless last says that input ends the
    // document. Decoding stops early when out runs short of room.
    size_t decode(std::string_view input, char* out, size_t capacity, bool last, size_t* consumed);

  private:
    size_t decodeUtf8(std::string_view input, char* out, size_t capacity, bool last,
                      size_t* consumed);
    size_t decodeUtf16(std::string_view input, char* out, size_t capacity, bool last,
                       size_t* consumed);
    size_t decodeWindows1252(std::string_view input, char* out, size_t capacity, size_t* consumed);
    size_t decodeOther(std::string_view input, char* out, size_t capacity, bool last,
                       size_t* consumed);

    Encoding encoding_;
    iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
    bool atStart_ = true;
};

}  // namespace gtrx
