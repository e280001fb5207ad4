/*
 * Makes writes fail for lack of room, either by lowering this process's file size limit or by
 * mounting a small tmpfs on a temporary directory. Each object undoes its change in its
 * destructor.
 */
#include "tests/support/full_disk.h"

#include <sys/mount.h>

#include <stdexcept>

namespace gtrx::test {

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &oldAction_);
    getrlimit(RLIMIT_FSIZE, &old_);
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privilege.
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        throw std::runtime_error("cannot limit the file size");
    }
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    sigaction(SIGXFSZ, &oldAction_, nullptr);
}

SmallFileSystem::SmallFileSystem(uint64_t bytes) {
    std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    mounted_ =
        mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

bool SmallFileSystem::makeReadOnly() {
    return mounted_ && mount(nullptr, dir_.path().c_str(), nullptr,
                             MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    if (mounted_) {
        // The lazy unmount succeeds even with files still open there, and it runs before dir_
        // removes the directory.
        umount2(dir_.path().c_str(), MNT_DETACH);
    }
}

}  // namespace gtrx::test
