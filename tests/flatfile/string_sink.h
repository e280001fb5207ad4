// A flat-file destination in memory, for tests and fuzzing.
#pragma once

#include <string>
#include <string_view>

#include "flatfile/byte_sink.h"

namespace gtrx::test {

// Collects every byte appended; bytes() gives them back. It has no buffer,
// so every append reaches write().
class StringSink : public ByteSink {
  public:
    const std::string& bytes() const { return bytes_; }

  protected:
    bool write(std::string_view bytes) override {
        bytes_.append(bytes);
        return true;
    }

  private:
    std::string bytes_;
};

}  // namespace gtrx::test
