/*
 * Converts a document to UTF-8 one block at a time. The constructor settles which encoding to
 * read; decode then drops a matching byte-order mark at the start and hands the remaining input to
 * the one routine for that encoding. Each routine stops when input or room runs out and reports
 * how far it read, so the caller must pass the unread bytes again in front of the next block.
 * Between calls the object keeps only the encoding, whether the start is past, and iconv's own
 * state. Unless the final call sets last, a character cut off at the document's end stays unread.
 */
#include "html/charset_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "html/utf8.h"
#include "html/windows_1252.h"

namespace gtrx {
namespace {

// The routines write a converted character only while this many bytes are free, which is why
// EncodeUtf8 needs no capacity argument.
constexpr size_t kLongestCharacter = 4;

// Whether bytes could still become a UTF-8 character once more bytes follow.
bool IsUtf8Prefix(std::string_view bytes) {
    auto lead = static_cast<unsigned char>(bytes[0]);
    size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // C0 and C1 would only start overlong forms, and leads above F4 would pass U+10FFFF, so
    // waiting for more bytes is pointless.
    if (lead < 0xC2 || lead > 0xF4 || bytes.size() >= needed) {
        return false;
    }
    for (size_t i = 1; i < bytes.size(); ++i) {
        if (!IsUtf8Continuation(bytes[i])) {
            return false;
        }
    }
    return true;
}

// Counts the leading bytes below 0x80. The mask tests the top bit of eight bytes at once, in
// either byte order; the byte loop then finds the exact end inside the word that failed, or in a
// tail shorter than eight.
size_t AsciiRunLength(std::string_view bytes) {
    size_t length = 0;
    for (uint64_t word; length + sizeof word <= bytes.size(); length += sizeof word) {
        // memcpy because the text may start at an address not aligned for a 64-bit read.
        std::memcpy(&word, bytes.data() + length, sizeof word);
        if ((word & 0x8080808080808080u) != 0) {
            break;
        }
    }
    while (length < bytes.size() && static_cast<unsigned char>(bytes[length]) < 0x80) {
        ++length;
    }
    return length;
}

// Needs at least two bytes. 20 AC gives 0x20AC when big-endian and 0xAC20 when little-endian.
uint32_t Utf16Unit(std::string_view bytes, bool bigEndian) {
    auto first = static_cast<unsigned char>(bytes[0]);
    auto second = static_cast<unsigned char>(bytes[1]);
    return bigEndian ? (first << 8 | second) : (second << 8 | first);
}

}  // namespace

CharsetDecoder::CharsetDecoder(const Charset& charset) : encoding_(charset.encoding) {
    if (encoding_ == Encoding::Other) {
        converter_ = iconv_open("UTF-8", charset.name.c_str());
        if (converter_ == reinterpret_cast<iconv_t>(-1)) {
            encoding_ = Encoding::Windows1252;  // no longer known: read it as the default
        }
    }
}

CharsetDecoder::~CharsetDecoder() {
    // Only a successful iconv_open leaves another value here; the other encodings keep the field's
    // initial -1.
    if (converter_ != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(converter_);
    }
}

size_t CharsetDecoder::decode(std::string_view input, char* out, size_t capacity, bool last,
                              size_t* consumed) {
    size_t skipped = 0;
    if (atStart_) {
        // The UTF-8 mark, EF BB BF, is three bytes long. Nothing is consumed and atStart_ stays
        // set, so the same bytes must come again with more behind them, or with last.
        if (input.size() < 3 && !last) {
            *consumed = 0;
            return 0;  // too little yet to tell a byte-order mark
        }
        atStart_ = false;
        size_t markLength = 0;
        std::optional<Charset> marked = CharsetOfByteOrderMark(input, &markLength);
        // A mark of a different encoding is not skipped but decoded like any other input. The
        // routines count from behind a skipped mark, so its length is added to *consumed
        // afterwards.
        if (marked && marked->encoding == encoding_) {
            skipped = markLength;
            input.remove_prefix(skipped);
        }
    }
    size_t written = 0;
    switch (encoding_) {
        case Encoding::Utf8:
            written = decodeUtf8(input, out, capacity, last, consumed);
            break;
        case Encoding::Utf16LittleEndian:
        case Encoding::Utf16BigEndian:
            written = decodeUtf16(input, out, capacity, last, consumed);
            break;
        case Encoding::Windows1252:
            written = decodeWindows1252(input, out, capacity, consumed);
            break;
        case Encoding::Other:
            written = decodeOther(input, out, capacity, last, consumed);
            break;
    }
    *consumed += skipped;
    return written;
}

size_t CharsetDecoder::decodeUtf8(std::string_view input, char* out, size_t capacity, bool last,
                                  size_t* consumed) {
    size_t at = 0;
    size_t written = 0;
    while (at < input.size() && capacity - written >= kLongestCharacter) {
        // Runs of ASCII, most of any document, are copied as they are,
        // eight bytes at a time where they can.
        size_t asciiEnd = std::min(input.size(), at + (capacity - written - kLongestCharacter) + 1);
        // The run is limited so that it cannot overfill out: with 16 bytes free it takes at most
        // 13, leaving 3, and the check below then ends the loop.
        size_t run = AsciiRunLength(input.substr(at, asciiEnd - at));
        std::memcpy(out + written, input.data() + at, run);
        at += run;
        written += run;
        if (at == input.size() || capacity - written < kLongestCharacter) {
            break;
        }
        auto byte = static_cast<unsigned char>(input[at]);
        if (byte < 0x80) {
            continue;
        }
        std::string_view rest = input.substr(at);
        uint32_t cp;
        size_t length = DecodeUtf8(rest, &cp);
        if (length > 0) {
            // A valid sequence is already the wanted output, so its bytes are copied and cp goes
            // unused.
            for (size_t i = 0; i < length; ++i) {
                out[written++] = input[at++];
            }
            continue;
        }
        if (!last && rest.size() < kLongestCharacter && IsUtf8Prefix(rest)) {
            break;  // completed by the next block
        }
        // Just one byte is reinterpreted, and decoding resumes at the next. A lone E9 before a
        // space becomes U+00E9, written C3 A9, and the space is kept.
        written += EncodeUtf8(Windows1252ToUnicode(byte), out + written);
        ++at;
    }
    *consumed = at;
    return written;
}

size_t CharsetDecoder::decodeUtf16(std::string_view input, char* out, size_t capacity, bool last,
                                   size_t* consumed) {
    bool bigEndian = encoding_ == Encoding::Utf16BigEndian;
    size_t at = 0;
    size_t written = 0;
    while (capacity - written >= kLongestCharacter) {
        size_t left = input.size() - at;
        if (left < 2) {
            // Half a unit at the document's end can never be completed; before that it waits for
            // the next block.
            if (left == 1 && last) {
                written += EncodeUtf8(kReplacementCharacter, out + written);
                ++at;
            }
            break;
        }
        uint32_t unit = Utf16Unit(input.substr(at), bigEndian);
        uint32_t cp = unit;
        size_t used = 2;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (left < 4 && !last) {
                break;  // the low half is in the next block
            }
            uint32_t low = left >= 4 ? Utf16Unit(input.substr(at + 2), bigEndian) : 0;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                used = 4;
            } else {
                // used stays 2, so the unit after an unpaired high half is decoded in its own
                // right.
                cp = kReplacementCharacter;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            cp = kReplacementCharacter;
        }
        written += EncodeUtf8(cp, out + written);
        at += used;
    }
    *consumed = at;
    return written;
}

size_t CharsetDecoder::decodeWindows1252(std::string_view input, char* out, size_t capacity,
                                         size_t* consumed) {
    size_t at = 0;
    size_t written = 0;
    for (; at < input.size() && capacity - written >= kLongestCharacter; ++at) {
        auto byte = static_cast<unsigned char>(input[at]);
        if (byte < 0x80) {
            out[written++] = static_cast<char>(byte);
        } else {
            written += EncodeUtf8(Windows1252ToUnicode(byte), out + written);
        }
    }
    *consumed = at;
    return written;
}

// iconv stops at a byte it cannot decode (which becomes U+FFFD) and at a
// character cut off by the end of the input.
size_t CharsetDecoder::decodeOther(std::string_view input, char* out, size_t capacity, bool last,
                                   size_t* consumed) {
    // iconv's signature takes a non-const pointer, though it does not write to the input.
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* next = out;
    size_t outLeft = capacity;
    // iconv advances in, inLeft, next and outLeft even when it fails, so each round resumes where
    // the last one stopped.
    while (inLeft > 0 && outLeft >= kOutputSlack) {
        if (iconv(converter_, &in, &inLeft, &next, &outLeft) != static_cast<size_t>(-1)) {
            break;
        }
        // These cases leave the rest unread for a later call: no room, a character the next block
        // may complete, or too little space for the replacement.
        if (errno == E2BIG || (errno == EINVAL && !last) || outLeft < kLongestCharacter) {
            break;
        }
        next += EncodeUtf8(kReplacementCharacter, next);
        // U+FFFD takes three bytes in UTF-8. One input byte is skipped for it, which also
        // guarantees that the loop ends.
        outLeft -= 3;
        ++in;
        --inLeft;
    }
    *consumed = input.size() - inLeft;
    return static_cast<size_t>(next - out);
}

}  // namespace gtrx
