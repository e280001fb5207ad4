// Where flat-file bytes go.
#pragma once

#include <string_view>

namespace gtrx {

// An append-only destination of bytes.
class ByteSink {
  public:
    virtual ~ByteSink() = default;

    // Appends bytes; false when they could not all be written.
    virtual bool append(std::string_view bytes) = 0;
};

}  // namespace gtrx
