// Output files written under temporary names beside their destinations.
#pragma once

#include <string>

namespace gtrx {

// A new file that takes the place of its destination only when asked to: a
// run writes its output under a temporary name, so that the previous output
// stays whole until the run has something to replace it with, also when the
// run fails or is killed. The temporary is destination + ".gtrx-" + six
// letters or digits; the object holds a lock on it while it lives, which
// tells a later run that the file is not a dead run's.
class StagedFile {
  public:
    // Creates the empty temporary (read and write for everyone the umask
    // allows, as the destination would be). Raises FileOpen with the system's
    // reason and the destination path when it cannot be created or when the
    // destination is a directory.
    explicit StagedFile(std::string destination);
    // Removes the temporary unless it was committed.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::string& destination() const { return destination_; }
    const std::string& temporaryPath() const { return temporary_; }

    // Renames the temporary over the destination. Raises FileWrite with the
    // system's reason and the destination path when that fails.
    void commit();

    // Removes the temporaries of destination that runs which died left
    // behind (those no living run holds locked). Failures are ignored.
    static void RemoveStale(const std::string& destination);

  private:
    std::string destination_;
    std::string temporary_;
    int lock_ = -1;  // an open descriptor of the temporary, locked
    bool committed_ = false;
};

}  // namespace gtrx
