// Forward reading of a document, decoded to UTF-8, through fixed buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "html/charset_decoder.h"
#include "html/document_source.h"

namespace gtrx {

// Reads a document in its character set and hands it out as UTF-8, byte by
// byte without a read of the source per byte, and can look a few bytes ahead
// without consuming them. Memory stays fixed whatever the document's size.
// The source must outlive the reader and is read from where it stands on.
// Read failures raise Error FileRead.
class ByteReader {
  public:
    static constexpr size_t kMaxLookAhead = 64;

    ByteReader(DocumentSource& source, const Charset& charset)
        : source_(source), decoder_(charset) {}
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    // The next byte (0 to 255), or -1 at the end of the file.
    int next() {
        if (begin_ == end_ && !refill(1)) {
            return -1;
        }
        return static_cast<unsigned char>(buffer_[begin_++]);
    }

    // The next byte without consuming it, or -1 at the end of the file.
    int peek() {
        if (begin_ == end_ && !refill(1)) {
            return -1;
        }
        return static_cast<unsigned char>(buffer_[begin_]);
    }

    // Whether the coming bytes are exactly bytes (at most kMaxLookAhead of
    // them); consumes nothing.
    bool comingBytesAre(std::string_view bytes) {
        return (end_ - begin_ >= bytes.size() || refill(bytes.size())) &&
               std::memcmp(buffer_ + begin_, bytes.data(), bytes.size()) == 0;
    }
    // The same, comparing ASCII letters ignoring case.
    bool comingBytesAreIgnoringCase(std::string_view bytes);
    // The bytes at hand, at least count of them (at most kMaxLookAhead)
    // unless the file ends first; consumes nothing.
    std::string_view ahead(size_t count) {
        if (end_ - begin_ < count) {
            refill(count);
        }
        return buffered();
    }

    // The decoded bytes at hand, without reading more: scanners take runs of
    // bytes from here and skip() them, rather than call next() per byte. Valid
    // until the next call that reads or skips.
    std::string_view buffered() const { return std::string_view(buffer_ + begin_, end_ - begin_); }

    // Consumes count bytes that comingBytesAre() or buffered() has just seen.
    void skip(size_t count) { begin_ += count; }

    // Keeps the bytes from the last one handed out on in the buffer, however
    // far reading goes, until the hold is moved or dropped, so that a reader
    // of tokens can hand them out where they lie instead of copying them.
    // What is held must stay within a few KiB, far below the buffer's size.
    // The last byte handed out is always kept, so that a hold can begin there
    // after any read.
    void holdLastByte() { held_ = begin_ - 1; }
    // Moves the hold count bytes on, never past the last byte handed out.
    void moveHold(size_t count) { held_ += count; }
    void dropHold() { held_ = kNoHold; }
    // The bytes held, writable, with the bytes handed out after them; valid
    // until the next call that reads.
    char* heldBytes() { return buffer_ + held_; }
    const char* heldBytes() const { return buffer_ + held_; }

    // Moves up to size bytes into out, never cutting a UTF-8 character when
    // size allows a whole one; returns how many, 0 at the end of the file.
    size_t read(char* out, size_t size);

  private:
    // Makes at least wanted bytes available unless the file ends first.
    bool refill(size_t wanted);
    // Reads more of the file behind the undecoded bytes; false at its end.
    bool readRaw();

    DocumentSource& source_;
    CharsetDecoder decoder_;
    // The file's bytes not yet decoded. A third of the decoded buffer, so
    // that decoding a full block always fits.
    char raw_[16 * 1024];
    size_t rawBegin_ = 0;
    size_t rawEnd_ = 0;
    bool fileEnded_ = false;
    char buffer_[64 * 1024];  // decoded bytes not yet handed out
    size_t begin_ = 0;
    size_t end_ = 0;
    static constexpr size_t kNoHold = SIZE_MAX;
    size_t held_ = kNoHold;  // where the bytes held begin
};

}  // namespace gtrx
