#include "flatfile/file_sink.h"

namespace gtrx {
namespace {

constexpr size_t kBufferSize = 64 * 1024;

}  // namespace

FileSink::FileSink(const std::string& path) {
    file_.open(path, File::Mode::CreateTruncate);
    buffer_.reserve(kBufferSize);
}

FileSink::~FileSink() {
    if (file_.isOpen()) {
        flush();
    }
}

bool FileSink::append(std::string_view bytes) {
    if (failure_ || (buffer_.size() + bytes.size() > kBufferSize && !flush())) {
        return false;
    }
    if (bytes.size() >= kBufferSize) {
        return writeThrough(bytes);
    }
    buffer_.append(bytes);
    return true;
}

bool FileSink::flush() {
    bool written = writeThrough(buffer_);
    buffer_.clear();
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
    file_.close();
}

bool FileSink::writeThrough(std::string_view bytes) {
    if (failure_) {
        return false;
    }
    try {
        file_.write(bytes);
        return true;
    } catch (const Error& error) {
        failure_ = error;
        return false;
    }
}

}  // namespace gtrx
