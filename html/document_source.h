// Where the bytes of a document to convert come from: a file or memory.
#pragma once

#include <cstddef>
#include <string_view>

#include "foundation/file.h"

namespace gtrx {

// Reads a document forwards from its first byte, and back to it again.
class DocumentSource {
  public:
    virtual ~DocumentSource() = default;

    // Moves up to size bytes into out; 0 at the end. Raises Error FileRead.
    virtual size_t read(char* out, size_t size) = 0;
    // Goes back to the first byte. Raises Error FileOperation.
    virtual void rewind() = 0;
};

// An open file, read from its current position on. The file must outlive the
// source.
class FileSource final : public DocumentSource {
  public:
    explicit FileSource(File& file) : file_(file) {}
    size_t read(char* out, size_t size) override { return file_.read(out, size); }
    void rewind() override { file_.rewind(); }

  private:
    File& file_;
};

// Bytes in memory, which must outlive the source.
class MemorySource final : public DocumentSource {
  public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    size_t read(char* out, size_t size) override;
    void rewind() override { at_ = 0; }

  private:
    std::string_view bytes_;
    size_t at_ = 0;
};

}  // namespace gtrx
