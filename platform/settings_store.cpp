/*
 * Maps a key name to one file, loads its lines into a map and writes the map back as a whole on
 * close. Both open calls first close whatever was open, which commits pending writes, then load
 * the file and set the mode that read, write and remove check. Changes stay in memory until close.
 * Escape and Unescape undo each other, which keeps each value on one line.
 */
#include "platform/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace platform {
namespace {

// A store is a few hundred bytes; anything far larger is not one of ours.
constexpr size_t kMaxStoreSize = 1 << 20;

// A variable that is set but empty counts as unset. With neither known, the empty result makes
// pathOf return an empty path, and both open calls fail.
std::string DefaultConfigDirectory() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (home && *home) {
        return std::string(home) + "/.config";
    }
    return "";
}

// The backslash has to be escaped too, or Unescape would take one from the value for an escape:
// C:\new is stored as C:\\new and comes back unchanged.
std::string Escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept, which also keeps the ++i
        // below within the text.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case '0':
                out += '\0';
                break;
            case '\\':
                out += '\\';
                break;
            default:  // not one of ours: keep it as written
                out += '\\';
                out += text[i];
        }
    }
    return out;
}

// The explicit length 4 makes the NUL part of the set. Names are written unescaped, so a "=" or
// line break in one would make load split the line in the wrong place.
bool ValidName(std::string_view name) {
    return !name.empty() && name.find_first_of(std::string_view("=\r\n\0", 4)) == name.npos;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(put));
    }
    return true;
}

}  // namespace

SettingsStore::SettingsStore(std::string configDirectory)
    : configDirectory_(configDirectory.empty() ? DefaultConfigDirectory()
                                               : std::move(configDirectory)) {}

std::string SettingsStore::pathOf(const std::string& keyName) const {
    if (configDirectory_.empty()) {
        return "";
    }
    std::string relative;
    size_t start = 0;
    bool first = true;
    while (start <= keyName.size()) {
        size_t end = keyName.find('\\', start);
        if (end == std::string::npos) {
            end = keyName.size();
        }
        std::string component = keyName.substr(start, end - start);
        // Empty, "." and ".." components are skipped, not resolved: "Software\A\..\B" gives
        // A/B.conf. "Software" is dropped only in first place, so "A\Software" keeps it.
        bool skip = component.empty() || component == "." || component == ".." ||
                    (first && component == "Software");
        if (!skip) {
            relative += (relative.empty() ? "" : "/") + component;
        }
        first = false;
        start = end + 1;
    }
    if (relative.empty()) {
        return "";
    }
    return configDirectory_ + "/" + relative + ".conf";
}

SettingsStore::LoadResult SettingsStore::readWholeFile(const std::string& path,
                                                       std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only an absent file is Missing, which openForWriting takes as a new, empty key. Other
        // errors must stop it, or close would replace values that were never loaded.
        return errno == ENOENT ? LoadResult::Missing : LoadResult::Unreadable;
    }
    bytes.clear();
    char chunk[4096];
    bool ok = true;
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        bytes.append(chunk, static_cast<size_t>(got));
        if (bytes.size() > kMaxStoreSize) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok ? LoadResult::Loaded : LoadResult::Unreadable;
}

SettingsStore::LoadResult SettingsStore::load(const std::string& path) {
    values_.clear();
    std::string bytes;
    LoadResult result = readWholeFile(path, bytes);
    if (result != LoadResult::Loaded) {
        return result;
    }
    std::string_view rest(bytes);
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == rest.npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        size_t equals = line.find('=');
        if (equals == line.npos || !ValidName(line.substr(0, equals))) {
            continue;
        }
        // The first "=" splits the line, so a=b=c gives a the value b=c. A name that occurs twice
        // keeps its last value.
        values_[std::string(line.substr(0, equals))] = Unescape(line.substr(equals + 1));
    }
    return LoadResult::Loaded;
}

bool SettingsStore::openForReading(const std::string& keyName) {
    close();
    std::string path = pathOf(keyName);
    if (path.empty() || load(path) != LoadResult::Loaded) {
        values_.clear();
        return false;
    }
    path_ = path;
    mode_ = OpenMode::Reading;
    return true;
}

bool SettingsStore::openForWriting(const std::string& keyName) {
    close();
    std::string path = pathOf(keyName);
    if (path.empty()) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error) {
        return false;
    }
    if (load(path) == LoadResult::Unreadable) {
        values_.clear();
        return false;
    }
    path_ = path;
    mode_ = OpenMode::Writing;
    return true;
}

std::optional<std::string> SettingsStore::read(const std::string& name) const {
    if (mode_ == OpenMode::Closed) {
        return std::nullopt;
    }
    auto found = values_.find(name);
    if (found == values_.end()) {
        return std::nullopt;
    }
    // The cut applies to the returned copy only; the map, and so the file written on close, keeps
    // the full value.
    return found->second.substr(0, kMaxValueLength);
}

bool SettingsStore::write(const std::string& name, const std::string& text) {
    if (mode_ != OpenMode::Writing || !ValidName(name)) {
        return false;
    }
    values_[name] = text;
    return true;
}

void SettingsStore::remove(const std::string& name) {
    if (mode_ == OpenMode::Writing) {
        values_.erase(name);
    }
}

bool SettingsStore::close() {
    OpenMode mode = mode_;
    // With the key marked closed first, a second close does nothing and returns true, even after
    // one that failed.
    mode_ = OpenMode::Closed;
    if (mode != OpenMode::Writing) {
        values_.clear();
        return true;
    }
    std::string contents;
    for (const auto& [name, value] : values_) {
        contents += name + "=" + Escape(value) + "\n";
    }
    values_.clear();

    // The temporary sits beside the target because rename cannot replace a file across file
    // systems. mkstemp fills in the X's in place, so temporary then holds the real name.
    std::string temporary = path_ + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    // The data is flushed before the rename, or a system crash could leave the key's name on an
    // incomplete file.
    bool ok = WriteAll(fd, contents) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path_.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace platform
