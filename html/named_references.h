// The named character references of HTML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace gtrx {

// The character that name ("eacute;", with its ";") stands for, or none; a
// second character, for the few names that have one, goes to *second (0
// otherwise).
std::optional<uint32_t> FindNamedReference(std::string_view name, uint32_t* second);

// The length of the longest name at the start of letters that HTML also
// reads without its ";" ("amp", "eacute", "not"), or 0 when none begins
// there.
size_t LongestNameWithoutSemicolon(std::string_view letters);

}  // namespace gtrx
