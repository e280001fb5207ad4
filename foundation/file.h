// An open file of the program's own, raising Error on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/status.h"

namespace gtrx {

// Raw bytes only: nothing translates line ends. Move-only; the destructor
// closes the file and ignores errors.
class File {
  public:
    enum class Mode {
        Read,             // an existing file, read only
        CreateTruncate,   // created or emptied; read and write
        CreateExclusive,  // created, and must not exist yet (not even as a link); read and write
    };

    File() = default;
    // Takes over the open descriptor fd, shown as path in errors.
    File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Closes any file held, then opens path. Raises FileOpen with errno and the
    // path on failure, leaving the object closed.
    void open(const std::string& path, Mode mode);
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // The open descriptor, still the object's; -1 when closed.
    int descriptor() const { return fd_; }

    // Reads up to size bytes; 0 means the end of the file. Raises FileRead.
    size_t read(char* buffer, size_t size);
    // Writes every byte or raises FileWrite with the path.
    void write(std::string_view bytes);
    // The file's current length. Raises FileOperation.
    uint64_t size() const;
    // Goes back to the file's first byte. Raises FileOperation.
    void rewind();
    // Waits until every byte written has reached the disk. Raises FileWrite:
    // a disk that is full may show it only now.
    void sync();
    // Closes the file; a failing close raises FileOperation. Closing a closed
    // file does nothing.
    void close();

  private:
    int fd_ = -1;
    std::string path_;
};

// A file written from another: where it is, and its size.
struct CopiedFile {
    std::string path;
    uint64_t bytes = 0;
};

// Copies the file at source into destination, open for writing, in blocks
// of 64 KiB, and returns the bytes copied, or FileOpen or FileRead with
// errno and source's path when source cannot be opened or read. A write that
// fails (a full disk) raises FileWrite with the system's reason and
// destination's path: it ends the run. source is left as it is.
Result<uint64_t> CopyFileBytes(const std::string& source, File& destination);

}  // namespace gtrx
