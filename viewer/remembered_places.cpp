/*
 * Stores one value for each infobase, named by a hash of its absolute path, and the last path
 * under a fixed name. RememberPlace writes both, and the two readers give nothing when what they
 * need cannot be read. Writer and reader must agree on the path's form, the hash and the order of
 * the five numbers.
 */
#include "viewer/remembered_places.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "platform/settings_store.h"

namespace gtrx {
namespace {

constexpr char kKey[] = "Software\\Varox\\gtxview";
constexpr char kLast[] = "last_infobase";

// The error code keeps absolute from throwing. Normalising gives "a/./b" and "a/b" the same stored
// place.
std::string Absolute(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).lexically_normal();
}

// A value name for a path: paths may hold what names may not.
std::string NameOf(const std::string& absolutePath) {
    uint64_t hash = 14695981039346656037ull;
    for (char c : absolutePath) {
        // The cast makes the hash the same whether char is signed or not; another hash would lose
        // the places already stored.
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char name[40];
    std::snprintf(name, sizeof name, "place_%016llx", static_cast<unsigned long long>(hash));
    return name;
}

}  // namespace

std::optional<RememberedPlace> RememberedPlaceOf(const std::string& path) {
    platform::SettingsStore store;
    if (!store.openForReading(kKey)) {
        return std::nullopt;
    }
    std::optional<std::string> value = store.read(NameOf(Absolute(path)));
    RememberedPlace place;
    // A value that does not yield all five numbers is dropped whole, so no half-read place gets
    // out.
    if (!value || std::sscanf(value->c_str(), "%u %d %d %d %d", &place.page, &place.scrollTop,
                              &place.zoom, &place.width, &place.height) != 5) {
        return std::nullopt;
    }
    return place;
}

void RememberPlace(const std::string& path, const RememberedPlace& place) {
    platform::SettingsStore store;
    if (!store.openForWriting(kKey)) {
        return;
    }
    std::string absolute = Absolute(path);
    // At most 59 bytes are needed: ten digits, four signed numbers of eleven characters, four
    // spaces and the terminator.
    char value[80];
    std::snprintf(value, sizeof value, "%u %d %d %d %d", place.page, place.scrollTop, place.zoom,
                  place.width, place.height);
    store.write(NameOf(absolute), value);
    store.write(kLast, absolute);
    store.close();
}

std::optional<std::string> LastInfobase() {
    platform::SettingsStore store;
    if (!store.openForReading(kKey)) {
        return std::nullopt;
    }
    std::optional<std::string> last = store.read(kLast);
    struct stat status {};
    if (!last || stat(last->c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return last;
}

}  // namespace gtrx
