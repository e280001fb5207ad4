// A buffered output file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "flatfile/byte_sink.h"
#include "foundation/error.h"
#include "foundation/file.h"

namespace gtrx {

// Appends to a file, through a buffer of 64 KiB. Each time 8 MiB more have
// been handed to the system, their writing to the disk is started (not
// waited for), so that close() has little left to wait for.
// A failure to write shows in the result of the append or flush that meets
// it, and is kept: from then on every append and flush fails and writes
// nothing, so that the file never goes on after a gap.
class FileSink : public ByteSink {
  public:
    // A file created (or emptied) at path. Raises Error FileOpen when the
    // file cannot be created.
    explicit FileSink(const std::string& path);
    // The open file, from its start.
    explicit FileSink(File file);
    // Flushes; a failure there is lost, so callers that care flush first.
    ~FileSink() override;

    // Hands every buffered byte to the system; false when that failed.
    bool flush();
    // The file's length after a flush. Raises FileOperation.
    uint64_t size();
    // Flushes, waits until the bytes are on the disk, and closes; raises
    // the failure kept, or FileWrite or FileOperation when syncing or
    // closing fails.
    void close();

    // The file's descriptor, still the sink's.
    int descriptor() const { return file_.descriptor(); }

    // The first write that failed (FileWrite with errno and the path), or null.
    const Error* failure() const { return failure_ ? &*failure_ : nullptr; }

  protected:
    bool write(std::string_view bytes) override;

  private:
    bool writeThrough(std::string_view bytes);
    void startWriteback();

    File file_;
    std::unique_ptr<char[]> buffer_;
    uint64_t written_ = 0;         // bytes handed to the system
    uint64_t writebackStart_ = 0;  // the first of those whose writing is not started
    std::optional<Error> failure_;
};

}  // namespace gtrx
