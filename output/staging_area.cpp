#include "output/staging_area.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include "flatfile/flat_file_model.h"
#include "flatfile/flat_file_reader.h"
#include "foundation/error.h"

namespace gtrx {
namespace {

constexpr char kStagingMark[] = ".gtrx-";
constexpr size_t kSuffixLength = 6;
constexpr char kSuffixCharacters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameAttempts = 100;

// Names inside a staging directory. Images keep their own names, which
// never take these forms.
constexpr char kFlatFileName[] = "flat-file";
constexpr char kObjectDefinitionsName[] = "object-definitions";
constexpr char kNoteName[] = "commit";
constexpr char kNoteDraftName[] = "commit.new";

// The directory part with its "/" ("" for the current directory), and the name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {"", path};
    }
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool IsSuffix(std::string_view text) {
    return text.size() == kSuffixLength &&
           text.find_first_not_of(kSuffixCharacters) == std::string_view::npos;
}

// "_P" + six digits + ".IMG", the names of NewImageFile.
bool IsImageName(std::string_view name) {
    return name.size() == 12 && name.starts_with("_P") && name.ends_with(".IMG") &&
           std::all_of(name.begin() + 2, name.begin() + 8,
                       [](char c) { return c >= '0' && c <= '9'; });
}

int OpenDirectory(int at, const std::string& name) {
    return ::openat(at, name.empty() ? "." : name.c_str(),
                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names in the directory open at fd.
std::vector<std::string> Entries(int fd) {
    std::vector<std::string> names;
    int copy = ::dup(fd);
    DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!listing) {
        if (copy >= 0) {
            ::close(copy);
        }
        return names;
    }
    ::rewinddir(listing);
    while (const dirent* item = ::readdir(listing)) {
        std::string_view name = item->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    ::closedir(listing);
    return names;
}

bool IsDirectory(int at, const std::string& name) {
    struct stat info;
    return ::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

bool IsOwnRegularFile(int at, const std::string& name, bool empty) {
    struct stat info;
    return ::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::geteuid() && (!empty || info.st_size == 0);
}

// The bytes of the regular file name in the directory open at at; none
// when it cannot be read whole.
std::optional<std::string> ReadWhole(int at, const std::string& name) {
    int fd = ::openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    File file(fd, name);
    std::string bytes;
    char block[4096];
    try {
        while (size_t count = file.read(block, sizeof block)) {
            bytes.append(block, count);
        }
    } catch (const Error&) {
        return std::nullopt;
    }
    return bytes;
}

bool HasNote(int stagingFd) {
    return ::faccessat(stagingFd, kNoteName, F_OK, AT_SYMLINK_NOFOLLOW) == 0;
}

// What a committed staging directory holds, in the order it goes into
// place: the images first, the flat file last, so that the object
// definition file and the flat file follow each other as closely as they
// can.
std::vector<std::string> FilesInCommitOrder(int stagingFd) {
    std::vector<std::string> names = Entries(stagingFd);
    std::erase_if(names,
                  [](const std::string& n) { return n == kNoteName || n == kNoteDraftName; });
    auto rank = [](const std::string& n) {
        return n == kFlatFileName ? 2 : n == kObjectDefinitionsName ? 1 : 0;
    };
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    return names;
}

// Steps 3 and 4 of a commit: the staged files into place, then the old
// images, the note and the staging directory removed. Returns 0, or the
// errno of the rename that failed (the note then stays).
int CompleteCommit(int directoryFd, int stagingFd, const std::string& stagingName,
                   const std::string& destinationName, const std::string& objectDefinitionsName) {
    for (const std::string& name : FilesInCommitOrder(stagingFd)) {
        const std::string& target = name == kFlatFileName            ? destinationName
                                    : name == kObjectDefinitionsName ? objectDefinitionsName
                                                                     : name;
        if (::renameat(stagingFd, name.c_str(), directoryFd, target.c_str()) != 0) {
            return errno;
        }
    }
    if (::fsync(directoryFd) != 0) {
        return errno;
    }
    std::string note = ReadWhole(stagingFd, kNoteName).value_or("");
    for (size_t start = 0, end; start < note.size(); start = end + 1) {
        end = std::min(note.find('\n', start), note.size());
        std::string name = note.substr(start, end - start);
        if (IsImageName(name) && IsOwnRegularFile(directoryFd, name, false)) {
            ::unlinkat(directoryFd, name.c_str(), 0);
        }
    }
    ::unlinkat(stagingFd, kNoteName, 0);
    ::unlinkat(directoryFd, stagingName.c_str(), AT_REMOVEDIR);
    return 0;
}

// Undoes what a staging directory took: the images' names in the
// destination's directory (while still the empty files made for them), the
// staged files and the directory.
void Discard(int directoryFd, int stagingFd, const std::string& stagingName) {
    for (const std::string& name : Entries(stagingFd)) {
        if (IsImageName(name) && IsOwnRegularFile(directoryFd, name, true)) {
            ::unlinkat(directoryFd, name.c_str(), 0);
        }
        ::unlinkat(stagingFd, name.c_str(), 0);
    }
    ::unlinkat(directoryFd, stagingName.c_str(), AT_REMOVEDIR);
}

// Temporary files of earlier versions, which staged the files one by one
// beside their destinations.
void RemoveFileWhenUnlocked(int directoryFd, const std::string& name) {
    int fd = ::openat(directoryFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::unlinkat(directoryFd, name.c_str(), 0);
    }
    ::close(fd);
}

void RecoverStaging(int directoryFd, const std::string& stagingName,
                    const std::string& destinationName, const std::string& objectDefinitionsName) {
    struct stat info;
    if (::fstatat(directoryFd, stagingName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        info.st_uid != ::geteuid()) {
        return;
    }
    if (S_ISREG(info.st_mode)) {
        RemoveFileWhenUnlocked(directoryFd, stagingName);
        return;
    }
    int stagingFd = S_ISDIR(info.st_mode) ? OpenDirectory(directoryFd, stagingName) : -1;
    if (stagingFd < 0) {
        return;
    }
    if (::flock(stagingFd, LOCK_EX | LOCK_NB) == 0) {
        if (HasNote(stagingFd)) {
            CompleteCommit(directoryFd, stagingFd, stagingName, destinationName,
                           objectDefinitionsName);
        } else {
            Discard(directoryFd, stagingFd, stagingName);
        }
    }
    ::close(stagingFd);
}

}  // namespace

// An image written in the staging directory under the name it takes beside
// the flat file, where an empty file holds that name meanwhile.
class StagingArea::StagedImage : public NewImageFile {
  public:
    StagedImage(StagingArea& area, std::string name, File file)
        : area_(area),
          name_(std::move(name)),
          path_(area.directory_ + name_),
          file_(std::move(file)) {}
    ~StagedImage() override {
        if (!kept_) {
            file_ = File();
            ::unlinkat(area_.directoryFd_, name_.c_str(), 0);
            ::unlinkat(area_.stagingFd_, name_.c_str(), 0);
        }
    }

    const std::string& path() const override { return path_; }
    File& file() override { return file_; }
    // Synced by the commit, all at once: a sync each would cost a run of
    // thousands of images the disk's time for each of them.
    void keep() override {
        CloseWritten(file_, path_);
        area_.keepImage(name_);
        kept_ = true;
    }

  private:
    StagingArea& area_;
    std::string name_;
    std::string path_;
    File file_;
    bool kept_ = false;
};

StagingArea::StagingArea(std::string destination, const std::string& objectDefinitions)
    : destination_(std::move(destination)) {
    std::tie(directory_, destinationName_) = SplitPath(destination_);
    objectDefinitionsName_ = SplitPath(objectDefinitions).second;
    directoryFd_ = OpenDirectory(AT_FDCWD, directory_);
    if (directoryFd_ < 0 || IsDirectory(directoryFd_, destinationName_)) {
        int reason = directoryFd_ < 0 ? errno : EISDIR;  // a directory could never be replaced
        if (directoryFd_ >= 0) {
            ::close(directoryFd_);
        }
        throw Error(ErrorKind::FileOpen, reason, destination_);
    }
    // Another run may be removing a stale directory of this name: it then
    // holds the lock, or has removed the directory by the time this run
    // has it.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string path = destination_ + kStagingMark + std::string(kSuffixLength, 'X');
        if (!::mkdtemp(path.data())) {
            break;
        }
        std::string name = SplitPath(path).second;
        int fd = OpenDirectory(directoryFd_, name);
        struct stat info;
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0 &&
            info.st_nlink > 0) {
            stagingName_ = std::move(name);
            stagingFd_ = fd;
            return;
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
    int reason = errno;
    ::close(directoryFd_);
    throw Error(ErrorKind::FileOpen, reason, destination_);
}

StagingArea::~StagingArea() {
    if (!committed_) {
        Discard(directoryFd_, stagingFd_, stagingName_);
    }
    ::close(stagingFd_);
    ::close(directoryFd_);
}

File StagingArea::create(const std::string& name, const std::string& shownPath) {
    int fd = ::openat(stagingFd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666);
    if (fd < 0) {
        throw Error(ErrorKind::FileOpen, errno, shownPath);
    }
    return File(fd, shownPath);
}

File StagingArea::createFlatFile() {
    return create(kFlatFileName, destination_);
}

// A directory in the file's place could never be replaced.
File StagingArea::createObjectDefinitionFile() {
    std::string path = directory_ + objectDefinitionsName_;
    if (IsDirectory(directoryFd_, objectDefinitionsName_)) {
        throw Error(ErrorKind::FileOpen, EISDIR, path);
    }
    File file = create(kObjectDefinitionsName, path);
    objectDefinitionsStaged_ = true;
    return file;
}

// The staged file is made before the name is taken and outlives it: the
// next run finds the names a killed run took by its staged files.
std::unique_ptr<NewImageFile> StagingArea::createImage() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = RandomImageFileName();
        File file;
        try {
            file = create(name, directory_ + name);
        } catch (const Error& error) {
            if (error.systemError() == EEXIST) {
                continue;
            }
            return nullptr;
        }
        int reservation = ::openat(directoryFd_, name.c_str(),
                                   O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (reservation >= 0) {
            ::close(reservation);
            return std::make_unique<StagedImage>(*this, std::move(name), std::move(file));
        }
        int reason = errno;
        file = File();
        ::unlinkat(stagingFd_, name.c_str(), 0);
        if (reason != EEXIST) {
            return nullptr;
        }
    }
    return nullptr;
}

std::vector<std::string> StagingArea::supersededImages() const {
    std::vector<std::string> superseded;
    // Unread, nothing is removed that may still be in use.
    std::optional<std::string> bytes = ReadWhole(directoryFd_, objectDefinitionsName_);
    if (!bytes) {
        return superseded;
    }
    FlatFileModel model;
    ParseObjectDefinitions(*bytes, model);
    for (const ObjectDefinition& definition : model.objectDefinitions()) {
        // The viewer finds an image by its name in the flat file's directory.
        std::string name = SplitPath(definition.file).second;
        if (IsImageName(name) && std::find(images_.begin(), images_.end(), name) == images_.end() &&
            std::find(superseded.begin(), superseded.end(), name) == superseded.end()) {
            superseded.push_back(name);
        }
    }
    return superseded;
}

void StagingArea::writeNote(const std::vector<std::string>& superseded) {
    std::string text;
    for (const std::string& name : superseded) {
        text += name + "\n";
    }
    File draft = create(kNoteDraftName, destination_);
    draft.write(text);
    draft.sync();
    CloseWritten(draft, destination_);
    if (::renameat(stagingFd_, kNoteDraftName, stagingFd_, kNoteName) != 0 ||
        ::fsync(stagingFd_) != 0) {
        throw Error(ErrorKind::FileWrite, errno, destination_);
    }
}

// The flat file and the definitions were synced as they were closed; the
// images are synced here, with everything of their file system, which takes
// one flush of it where a sync of each image took one apiece.
void StagingArea::commit() {
    for (const std::string* target : {&destinationName_, &objectDefinitionsName_}) {
        if ((target == &destinationName_ || objectDefinitionsStaged_) &&
            IsDirectory(directoryFd_, *target)) {
            throw Error(ErrorKind::FileWrite, EISDIR, directory_ + *target);
        }
    }
    if (!images_.empty() && ::syncfs(stagingFd_) != 0) {
        throw Error(ErrorKind::FileWrite, errno, destination_);
    }
    try {
        writeNote(supersededImages());
    } catch (const Error& error) {
        ::unlinkat(stagingFd_, kNoteDraftName, 0);
        ::unlinkat(stagingFd_, kNoteName, 0);
        throw Error(ErrorKind::FileWrite, error.systemError(), destination_);
    }
    committed_ = true;  // from here on only completing it is right
    if (int failed = CompleteCommit(directoryFd_, stagingFd_, stagingName_, destinationName_,
                                    objectDefinitionsName_)) {
        throw Error(ErrorKind::FileWrite, failed, destination_);
    }
}

void StagingArea::RecoverStale(const std::string& destination,
                               const std::string& objectDefinitions) {
    auto [directory, destinationName] = SplitPath(destination);
    std::string objectDefinitionsName = SplitPath(objectDefinitions).second;
    int directoryFd = OpenDirectory(AT_FDCWD, directory);
    if (directoryFd < 0) {
        return;
    }
    for (const std::string& entry : Entries(directoryFd)) {
        for (const std::string* owner : {&destinationName, &objectDefinitionsName}) {
            std::string prefix = *owner + kStagingMark;
            if (entry.starts_with(prefix) &&
                IsSuffix(std::string_view(entry).substr(prefix.size()))) {
                RecoverStaging(directoryFd, entry, destinationName, objectDefinitionsName);
                break;
            }
        }
    }
    ::close(directoryFd);
}

}  // namespace gtrx
