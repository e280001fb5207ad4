// A flat-file destination in memory, for tests and fuzzing.
#pragma once

#include <string>
#include <string_view>

#include "flatfile/byte_sink.h"

namespace gtrx::test {

// Collects every byte appended; bytes() gives them back.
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

}  // namespace gtrx::test
