// Folders where other users may put files, and the files that the program
// trusts there. In such a folder (the temporary directory, say) another user
// can plant a link, a second name of some file, or a file of their own at a
// name the program is about to open: what stands there is used only when it
// is this user's own ordinary file with one name.
#pragma once

#include <sys/stat.h>

#include <string>

namespace gtrx {

// Whether users other than this one and root may put entries into the
// folder that holds path; true when that cannot be told.
bool InSharedFolder(const std::string& path);

// Whether info (of lstat or fstat) is of a regular file that this user owns
// and that has no other name.
bool IsOwnLoneFile(const struct stat& info);

}  // namespace gtrx
