/*
 * Settles the details of an image object: the directory and name of its file, the import filter
 * and the border. The functions work independently, except that name reservation draws candidates
 * from a shared random generator and tests each against the file system.
 */
#include "flatfile/image_objects.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <random>

#include "foundation/error.h"
#include "foundation/file.h"

namespace gtrx {
namespace {

constexpr int kReservationAttempts = 1000;
constexpr int16_t kLinkBorderTwips = 42;
constexpr int32_t kTwipsPerBorderUnit = 21;

std::string RandomImageName() {
    // Seeded once and shared by later calls without a lock, so calls must not overlap across
    // threads.
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> digit(0, 9);
    std::string name = "_P";
    for (int i = 0; i < 6; ++i) {
        name += static_cast<char>('0' + digit(random));
    }
    return name + ".IMG";
}

}  // namespace

std::string DestinationDirectory(const std::string& destination) {
    size_t slash = destination.rfind('/');
    return slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
}

std::string ReserveImageFileName(const std::string& directory) {
    for (int attempt = 0; attempt < kReservationAttempts; ++attempt) {
        std::string path = directory + RandomImageName();
        try {
            File().open(path, File::Mode::CreateExclusive);  // closed again at once
            ::unlink(path.c_str());
            return path;
        } catch (const Error& error) {
            // Only a name already in use is worth another draw; other failures would repeat.
            if (error.kind() != ErrorKind::FileOpen || error.systemError() != EEXIST) {
                return {};
            }
        }
    }
    return {};
}

std::string_view ImageFilterFor(std::string_view text) {
    for (size_t at = text.find('.'); at != std::string_view::npos; at = text.find('.', at + 1)) {
        // The length test keeps the comparison inside the view, which need not be terminated. A
        // dot that fails moves the search to the next, so a.b.jpg matches.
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
    // 32767 / 21 = 1560 units, or 32760 twips, the most that fits int16_t; negative attributes
    // become 0.
    constexpr int32_t kWidest = std::numeric_limits<int16_t>::max() / kTwipsPerBorderUnit;
    int32_t units = std::clamp<int32_t>(borderAttribute, 0, kWidest);
    return BorderRecord{static_cast<int16_t>(units * kTwipsPerBorderUnit), 0, 0, 0};
}

}  // namespace gtrx
