// A buffered output file.
#pragma once

#include <cstdint>
#include <string>

#include "flatfile/byte_sink.h"
#include "foundation/file.h"

namespace gtrx {

// Appends to a file created (or emptied) at a path, through a buffer of 64 KiB.
// A failure to write shows in the result of the append or flush that meets
// it; the bytes of a failed write are dropped.
class FileSink : public ByteSink {
  public:
    // Raises Error FileOpen when the file cannot be created.
    explicit FileSink(const std::string& path);
    // Flushes; a failure there is lost, so callers that care flush first.
    ~FileSink() override;

    bool append(std::string_view bytes) override;
    // Hands every buffered byte to the system; false when that failed.
    bool flush();
    // The file's length after a flush. Raises FileOperation.
    uint64_t size();
    // Flushes and closes; raises FileWrite or FileOperation.
    void close();

  private:
    bool writeThrough(std::string_view bytes);

    File file_;
    std::string buffer_;
};

}  // namespace gtrx
