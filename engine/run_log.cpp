#include "engine/run_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/error.h"
#include "foundation/shared_folder.h"

namespace gtrx {

// In a shared folder the file is emptied only once it is known to be the
// user's own log: truncating as it is opened would empty whatever another
// user linked there.
void RunLog::open(const std::string& path) {
    file_.close();
    held_.clear();
    failure_.reset();
    if (!InSharedFolder(path)) {
        file_.open(path, File::Mode::CreateTruncate);
        return;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw Error(ErrorKind::FileOpen, errno, path);
    }
    File file(fd, path);
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        throw Error(ErrorKind::FileOpen, errno, path);
    }
    if (!IsOwnLoneFile(info)) {
        throw Error(ErrorKind::FileOpen, EPERM, path);
    }
    if (::ftruncate(fd, 0) != 0) {
        throw Error(ErrorKind::FileOpen, errno, path);
    }
    file_ = std::move(file);
}

void RunLog::appendLine(std::string_view text, Write when) {
    if (!file_.isOpen() || failure_) {
        return;
    }
    // Whole lines per write: a line is never left without its end.
    held_.append(text).append("\r\n");
    if (when == Write::Now || held_.size() >= kHeldBytes) {
        flush();
    }
}

void RunLog::flush() {
    if (held_.empty() || !file_.isOpen() || failure_) {
        held_.clear();
        return;
    }
    try {
        file_.write(held_);
    } catch (const Error& error) {
        failure_ = error;
    }
    held_.clear();
}

void RunLog::close() {
    flush();
    try {
        file_.close();
    } catch (const std::exception&) {
        // Everything was written already; a failing close loses nothing.
    }
}

}  // namespace gtrx
