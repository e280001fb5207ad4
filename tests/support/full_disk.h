// Writes that fail as on a full disk, for the tests of write failures.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>

#include "tests/support/temp_dir.h"

namespace gtrx::test {

// While it lives, a write that would grow a file of this process (or of a
// process it starts) past bytes fails with EFBIG, "File too large", instead
// of raising SIGXFSZ. It needs no privilege, so it stands in for a full disk
// where no file system can be mounted. Write fixtures before making one.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    struct sigaction oldAction_ {};
};

// A tmpfs of the given size mounted on a fresh directory, when this process
// may mount one (as root, or with CAP_SYS_ADMIN): writes there meet a real
// full file system (ENOSPC, "No space left on device"). mounted() says
// whether it could be made; the destructor unmounts it.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(uint64_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    // Remounts it read-only (EROFS for every write from then on); false when
    // that fails, as it does while a file there is open for writing.
    bool makeReadOnly();
    const std::string& path() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }

  private:
    TempDir dir_;
    bool mounted_ = false;
};

}  // namespace gtrx::test
