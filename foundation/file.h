// An open file of the program's own, raising Error on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gtrx {

// Raw bytes only: nothing translates line ends. Move-only; the destructor
// closes the file and ignores errors.
class File {
  public:
    enum class Mode {
        Read,             // an existing file, read only
        CreateTruncate,   // created or emptied; read and write
        CreateExclusive,  // created, and must not exist yet; read and write
    };

    File() = default;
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

    // Reads up to size bytes; 0 means the end of the file. Raises FileRead.
    size_t read(char* buffer, size_t size);
    // Writes every byte or raises FileWrite with the path.
    void write(std::string_view bytes);
    // The file's current length. Raises FileOperation.
    uint64_t size() const;
    // Goes back to the file's first byte. Raises FileOperation.
    void rewind();
    // Closes the file; a failing close raises FileOperation. Closing a closed
    // file does nothing.
    void close();

  private:
    int fd_ = -1;
    std::string path_;
};

// Copies the file at source into destination, created or emptied, in blocks
// of 4096 bytes. False when either cannot be opened or a read fails; a
// partial destination may then remain. A write to destination that fails (a
// full disk) removes the partial destination and raises FileWrite with the
// system's reason and the destination path. source is left as it is.
bool CopyFileBytes(const std::string& source, const std::string& destination);

}  // namespace gtrx
