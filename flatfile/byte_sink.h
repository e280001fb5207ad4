// Where flat-file bytes go.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace gtrx {

// An append-only destination of bytes. A sink may give it a buffer: bytes
// that fit are copied there without a call, so that writing a code piece by
// piece costs no more than a copy; what does not fit (and every append to a
// sink without a buffer) goes to the sink's write().
class ByteSink {
  public:
    virtual ~ByteSink() = default;

    // Appends bytes; false when they could not all be written.
    bool append(std::string_view bytes) {
        if (bytes.empty() || bytes.size() > static_cast<size_t>(end_ - next_)) {
            return write(bytes);
        }
        std::memcpy(next_, bytes.data(), bytes.size());
        next_ += bytes.size();
        return true;
    }

  protected:
    // Takes bytes that do not fit the buffer's room; false when they could
    // not all be written.
    virtual bool write(std::string_view bytes) = 0;

    // The room that append fills: from next up to end. Empty (the default)
    // sends every append to write().
    void setRoom(char* next, char* end) {
        next_ = next;
        end_ = end;
    }
    char* next() const { return next_; }

  private:
    char* next_ = nullptr;
    char* end_ = nullptr;
};

}  // namespace gtrx
