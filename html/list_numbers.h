// The numbers of ordered list items.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gtrx {

// The numbering an ordered list's TYPE names: '1' decimal, 'a' and 'A'
// letters, 'i' and 'I' roman numerals; '1' for any other value.
char NumberingOfType(std::string_view type);

// number written in numbering: 3 is "3", "c", "C", "iii" or "III". Letters
// count on past "z" as "aa", "ab", ...; numbers that letters or roman
// numerals cannot write (below 1, roman beyond 3999) are decimal.
std::string ListNumber(int32_t number, char numbering);

}  // namespace gtrx
