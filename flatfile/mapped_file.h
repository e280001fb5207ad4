// A flat file mapped read-only: its bytes without a copy, and only the
// pages read are in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/status.h"

namespace gtrx {

class MappedFile {
  public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // A worded failure (FileOpen, FileRead) when path is no readable regular
    // file, or one of 2 GB or more (offsets into a model are 32-bit; the
    // program never writes more). An empty file maps to no bytes.
    Status open(const std::string& path);

    // The file open at fd (which stays the caller's) while it is still
    // being written: room is mapped for the largest flat file, of which
    // bytes() shows what grown() last said is written. A worded failure
    // (FileRead) when it cannot be mapped.
    Status openGrowing(int fd);
    // The file's first size bytes are written. False when they are more
    // than the mapping holds.
    bool grown(size_t size);

    std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

    // Tells the system the bytes are read from start to end.
    void readInOrder();
    // Drops the pages before offset from memory; reading them again
    // fetches them from the file once more.
    void release(size_t offset);

  private:
    void* data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;
    size_t released_ = 0;  // bytes before it are dropped
};

}  // namespace gtrx
