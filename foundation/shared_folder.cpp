/*
 * Judges folders and files by their stat data: owner, write permissions, file type and link count.
 */
#include "foundation/shared_folder.h"

#include <unistd.h>

namespace gtrx {

bool InSharedFolder(const std::string& path) {
    size_t slash = path.rfind('/');
    // The slash is kept so that "/a" gives "/" and not an empty name; "a" alone gives ".".
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0) {
        return true;  // cannot tell: take care
    }
    bool trustedOwner = info.st_uid == ::geteuid() || info.st_uid == 0;
    return !trustedOwner || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool IsOwnLoneFile(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid();
}

}  // namespace gtrx
