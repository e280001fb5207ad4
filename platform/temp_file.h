// Temporary files in the temporary directory.
#pragma once

#include <string>

namespace platform {

// $TMPDIR when set and not empty, else "/tmp"; no trailing "/".
std::string TempDirectory();

// Creates a new empty file named prefix followed by six random characters in
// TempDirectory(), with mode 0600, opened for reading and writing (closed on
// exec); returns its descriptor, which the caller closes, and puts its path
// in *path. -1 when it cannot be created (errno tells why).
int OpenNewTempFile(const std::string& prefix, std::string* path);

// The same in the directory that holds path, so that the new file can be
// renamed over path: a rename never crosses file systems.
std::string CreateTempFileBeside(const std::string& path, const std::string& prefix);

}  // namespace platform
