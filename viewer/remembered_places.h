// What the viewer remembers between runs, in the settings store (key
// "Software\Varox\gtxview"): the infobase opened last, and for each
// infobase the page, scroll position, zoom and window size it was left at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gtrx {

struct RememberedPlace {
    uint32_t page = 0;
    int scrollTop = 0;
    int zoom = 100;  // percent
    int width = 0;
    int height = 0;
};

// The place the infobase at path was left at, by its absolute path.
std::optional<RememberedPlace> RememberedPlaceOf(const std::string& path);

// Keeps place for the infobase at path, which becomes the one opened last.
// Failures to write the store are ignored: nothing depends on it.
void RememberPlace(const std::string& path, const RememberedPlace& place);

// The absolute path of the infobase left last, if it is still a file.
std::optional<std::string> LastInfobase();

}  // namespace gtrx
