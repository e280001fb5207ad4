/*
 * Creates image files under random names beside the flat file and settles the filter and border
 * their objects are written with. CreateImageFile reserves a name by creating the file,
 * PlaceImageFile copies a source into it, and keep closes it and makes it permanent. Until keep
 * succeeds, destroying the object deletes the file, so early returns and exceptions leave no
 * partial image behind.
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

// A file created at path for the image alone.
class ImageFileInPlace : public NewImageFile {
  public:
    // Takes over a file already created at path; from here on this object decides whether it
    // stays.
    ImageFileInPlace(std::string path, File file)
        : path_(std::move(path)), file_(std::move(file)) {}
    ~ImageFileInPlace() override {
        if (!kept_) {
            file_ = File();
            ::unlink(path_.c_str());
        }
    }

    const std::string& path() const override { return path_; }
    File& file() override { return file_; }
    void keep() override {
        CloseWritten(file_, path_);
        // Set only after the close succeeded. If CloseWritten throws, the flag stays false and the
        // destructor removes the file.
        kept_ = true;
    }

  private:
    std::string path_;
    File file_;
    bool kept_ = false;
};

}  // namespace

std::string DestinationDirectory(const std::string& destination) {
    size_t slash = destination.rfind('/');
    // Keeping the slash lets CreateImageFile join by plain concatenation: "out/a.vff" gives
    // "out/", "/a.vff" gives "/".
    return slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
}

void CloseWritten(File& file, const std::string& path) {
    try {
        file.close();
    } catch (const Error& error) {
        throw Error(ErrorKind::FileWrite, error.systemError(), path);
    }
}

std::string RandomImageFileName() {
    // Seeded once and shared by all calls. The generator has no lock, so calls must not overlap
    // between threads.
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> digit(0, 9);
    std::string name = "_P";
    for (int i = 0; i < 6; ++i) {
        name += static_cast<char>('0' + digit(random));
    }
    return name + ".IMG";
}

std::unique_ptr<NewImageFile> CreateImageFile(const std::string& directory) {
    for (int attempt = 0; attempt < kReservationAttempts; ++attempt) {
        std::string path = directory + RandomImageFileName();
        File file;
        try {
            file.open(path, File::Mode::CreateExclusive);
        } catch (const Error& error) {
            // Only a taken name is worth another try. Other errors, such as a missing directory,
            // would recur with each new name, so they end the search at once.
            if (error.systemError() == EEXIST) {
                continue;
            }
            return nullptr;
        }
        return std::make_unique<ImageFileInPlace>(std::move(path), std::move(file));
    }
    return nullptr;
}

std::optional<CopiedFile> PlaceImageFile(const std::string& source,
                                         std::unique_ptr<NewImageFile> image) {
    Result<uint64_t> bytes = CopyFileBytes(source, image->file());
    if (!bytes.ok()) {
        // Returning destroys image, which was never kept, and so removes the file.
        return std::nullopt;
    }
    image->keep();
    return CopiedFile{image->path(), bytes.value()};
}

std::string_view ImageFilterFor(std::string_view text) {
    for (size_t at = text.find('.'); at != std::string_view::npos; at = text.find('.', at + 1)) {
        // The length is checked first because a string_view need not end in a null byte. Every dot
        // is tried: in "a.b.jpeg" the first fails and the second matches.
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
    // The widest border whose twips still fit 16 bits: 32767 / 21 = 1560 units, or 32760 twips.
    // Larger values are cut to it and negative ones become 0.
    constexpr int32_t kWidest = std::numeric_limits<int16_t>::max() / kTwipsPerBorderUnit;
    int32_t units = std::clamp<int32_t>(borderAttribute, 0, kWidest);
    return BorderRecord{static_cast<int16_t>(units * kTwipsPerBorderUnit), 0, 0, 0};
}

}  // namespace gtrx
