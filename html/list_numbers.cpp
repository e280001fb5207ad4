/*
 * Writes an item's number as decimal, letters or roman numerals, falling back to decimal where the
 * chosen numbering has no form for it.
 */
#include "html/list_numbers.h"

#include <algorithm>

#include "html/text_util.h"

namespace gtrx {
namespace {

constexpr int32_t kLargestRoman = 3999;

std::string Letters(int32_t number, char a) {
    std::string letters;
    // There is no letter for zero, hence the n - 1: 28 gives 'b' (27 % 26 is 1), then n is 1 and
    // gives 'a', and reversing makes "ab". 26 is "z" and 27 is "aa".
    for (int64_t n = number; n > 0; n = (n - 1) / 26) {
        letters += static_cast<char>(a + (n - 1) % 26);
    }
    std::reverse(letters.begin(), letters.end());
    return letters;
}

std::string Roman(int32_t number, bool capitals) {
    struct Digit {
        int32_t value;
        const char* letters;
    };
    // Values must descend, with pairs such as "cm" ahead of the smaller digits, for the repeated
    // subtraction to work: 1994 gives m, cm, xc, iv.
    static constexpr Digit kDigits[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    std::string roman;
    for (const Digit& digit : kDigits) {
        for (; number >= digit.value; number -= digit.value) {
            roman += digit.letters;
        }
    }
    if (capitals) {
        std::transform(roman.begin(), roman.end(), roman.begin(),
                       [](unsigned char c) { return static_cast<char>(AsciiUpper(c)); });
    }
    return roman;
}

}  // namespace

char NumberingOfType(std::string_view type) {
    type = TrimmedAsciiSpace(type);
    // Case is kept because it selects small or capital output.
    if (type.size() == 1 && std::string_view("aAiI").find(type[0]) != std::string_view::npos) {
        return type[0];
    }
    return '1';
}

std::string ListNumber(int32_t number, char numbering) {
    bool letters = numbering == 'a' || numbering == 'A';
    bool roman = numbering == 'i' || numbering == 'I';
    if (number >= 1 && letters) {
        return Letters(number, numbering);
    }
    if (number >= 1 && number <= kLargestRoman && roman) {
        return Roman(number, numbering == 'I');
    }
    return std::to_string(number);
}

}  // namespace gtrx
