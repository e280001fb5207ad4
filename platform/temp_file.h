// Temporary files in the temporary directory.
#pragma once

#include <string>

namespace platform {

// $TMPDIR when set and not empty, else "/tmp"; no trailing "/".
std::string TempDirectory();

// Creates a new empty file named prefix followed by six random characters in
// TempDirectory(), with mode 0600, and returns its path; an empty string when
// it cannot be created (errno tells why).
std::string CreateTempFile(const std::string& prefix);

// The same in the directory that holds path, so that the new file can be
// renamed over path: a rename never crosses file systems.
std::string CreateTempFileBeside(const std::string& path, const std::string& prefix);

}  // namespace platform
