// Temporary files in the temporary directory.
#pragma once

#include <string>

namespace platform {

// $TMPDIR when set and not empty, else "/tmp"; no trailing "/".
std::string TempDirectory();

// Temporary files are named prefix, the creating process's id, "-" and six
// random characters ("trb4242-a1B2c3"), so that a later process can tell
// which of them were left by processes that died.

// Creates a new empty file so named in TempDirectory(), with mode 0600,
// opened for reading and writing (closed on exec); returns its descriptor,
// which the caller closes, and puts its path in *path. -1 when it cannot be
// created (errno tells why). The name is new, so nothing planted in its
// place (a link) is followed.
int OpenNewTempFile(const std::string& prefix, std::string* path);

// The same in the directory that holds path, so that the new file can be
// renamed over path: a rename never crosses file systems.
int OpenNewTempFileBeside(const std::string& path, const std::string& prefix, std::string* created);

// Removes from TempDirectory() the temporary files of prefix whose creating
// process is no longer running: regular files of this user only, never a
// link. Failures are ignored.
void RemoveTempFilesOfDeadProcesses(const std::string& prefix);

}  // namespace platform
