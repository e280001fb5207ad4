/*
 * Gathers appended bytes in a 64 KiB buffer and hands them to the file when the next piece does
 * not fit, at a flush, or when the size is asked for or the sink is closed. The base class copies
 * pieces that fit without a call, so write() gets the rest: it flushes, then buffers the piece or
 * passes it straight on. All output ends in writeThrough(), which keeps the first error in
 * failure_ and refuses everything after it.
 */
#include "flatfile/file_sink.h"

#include <fcntl.h>

#include <cstring>

namespace gtrx {
namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr uint64_t kWritebackStep = 8 << 20;

}  // namespace

FileSink::FileSink(const std::string& path) : buffer_(new char[kBufferSize]) {
    file_.open(path, File::Mode::CreateTruncate);
    setRoom(buffer_.get(), buffer_.get() + kBufferSize);
}

FileSink::FileSink(File file) : file_(std::move(file)), buffer_(new char[kBufferSize]) {
    setRoom(buffer_.get(), buffer_.get() + kBufferSize);
}

FileSink::~FileSink() {
    if (file_.isOpen()) {
        flush();
    }
}

bool FileSink::write(std::string_view bytes) {
    if (bytes.empty()) {
        return !failure_;
    }
    // The buffered bytes were appended earlier, so they must reach the file before these.
    if (!flush()) {
        return false;
    }
    if (bytes.size() >= kBufferSize) {
        return writeThrough(bytes);
    }
    // The buffer is empty now and the piece is smaller than it, so append copies it and does not
    // call write() again.
    return append(bytes);
}

// After a failure the buffer has no room, so that every append comes here
// and fails.
bool FileSink::flush() {
    bool written = writeThrough(std::string_view(buffer_.get(), next() - buffer_.get()));
    setRoom(buffer_.get(), written ? buffer_.get() + kBufferSize : buffer_.get());
    return written;
}

uint64_t FileSink::size() {
    flush();
    return file_.size();
}

void FileSink::close() {
    if (!flush()) {
        try {
            file_.close();
        } catch (const Error&) {
            // The first failure is the one that counts.
        }
        throw *failure_;
    }
    try {
        file_.sync();
    } catch (const Error& error) {
        failure_ = error;
        file_.close();
        throw;
    }
    file_.close();
}

bool FileSink::writeThrough(std::string_view bytes) {
    if (failure_) {
        return false;
    }
    try {
        file_.write(bytes);
        written_ += bytes.size();
        startWriteback();
        return true;
    } catch (const Error& error) {
        failure_ = error;
        return false;
    }
}

// A failure shows at close(), whose sync writes what is left.
void FileSink::startWriteback() {
    if (written_ - writebackStart_ < kWritebackStep) {
        return;
    }
    sync_file_range(file_.descriptor(), static_cast<off_t>(writebackStart_),
                    static_cast<off_t>(written_ - writebackStart_), SYNC_FILE_RANGE_WRITE);
    writebackStart_ = written_;
}

}  // namespace gtrx
