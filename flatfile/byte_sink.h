// Where flat-file bytes go.
#pragma once

#include <string>
#include <string_view>

namespace gtrx {

// An append-only destination of bytes.
class ByteSink {
  public:
    virtual ~ByteSink() = default;

    // Appends bytes; false when they could not all be written.
    virtual bool append(std::string_view bytes) = 0;
};

// Collects the bytes in memory, for callers that want them back.
class StringSink : public ByteSink {
  public:
    bool append(std::string_view bytes) override {
        bytes_.append(bytes);
        return true;
    }
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

}  // namespace gtrx
