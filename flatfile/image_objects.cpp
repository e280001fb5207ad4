#include "flatfile/image_objects.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <random>
#include <utility>

namespace gtrx {
namespace {

constexpr size_t kCopyBlock = 4096;
constexpr int kReservationAttempts = 1000;
constexpr int16_t kLinkBorderTwips = 42;
constexpr int32_t kTwipsPerBorderUnit = 21;

// Closes its descriptor when it goes away.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

  private:
    int fd_;
};

std::string RandomImageName() {
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> digit(0, 9);
    std::string name = "_P";
    for (int i = 0; i < 6; ++i) {
        name += static_cast<char>('0' + digit(random));
    }
    return name + ".IMG";
}

bool WriteAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

std::string DestinationDirectory(const std::string& destination) {
    size_t slash = destination.rfind('/');
    return slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
}

std::string ReserveImageFileName(const std::string& directory) {
    for (int attempt = 0; attempt < kReservationAttempts; ++attempt) {
        std::string path = directory + RandomImageName();
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.c_str());
            return path;
        }
        if (errno != EEXIST) {
            return {};
        }
    }
    return {};
}

bool CopyImageBytes(const std::string& source, const std::string& destination) {
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        return false;
    }
    Descriptor out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.get() < 0) {
        return false;
    }
    char block[kCopyBlock];
    for (;;) {
        ssize_t count = ::read(in.get(), block, sizeof block);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            return out.close();
        }
        if (!WriteAll(out.get(), block, static_cast<size_t>(count))) {
            return false;
        }
    }
}

std::string_view ImageFilterFor(std::string_view text) {
    for (size_t at = text.find('.'); at != std::string_view::npos; at = text.find('.', at + 1)) {
        if (text.size() - at >= 3 && strncasecmp(text.data() + at, ".JP", 3) == 0) {
            return kJpegFilter;
        }
    }
    return {};
}

BorderRecord ImageBorder(bool insideLink, int32_t borderAttribute) {
    if (insideLink) {
        return BorderRecord{kLinkBorderTwips, 0, 0, 255};
    }
    constexpr int32_t kWidest = std::numeric_limits<int16_t>::max() / kTwipsPerBorderUnit;
    int32_t units = std::clamp<int32_t>(borderAttribute, 0, kWidest);
    return BorderRecord{static_cast<int16_t>(units * kTwipsPerBorderUnit), 0, 0, 0};
}

}  // namespace gtrx
