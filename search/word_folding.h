// Words as the search finds them: runs of letters and digits, compared
// without regard to case or accents, as the index's tokenizer compares them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gtrx {

// One word of a text: its bytes [start, end) and its folded form.
struct TextWord {
    uint32_t start = 0;
    uint32_t end = 0;
    std::string folded;
};

// The words of UTF-8 text, in order. Letters are folded to lower case and
// lose their accents ("Café" and "CAFE" both give "cafe"), for Latin,
// Greek and Cyrillic letters; other characters stand as they are.
std::vector<TextWord> WordsOf(std::string_view utf8);

// word folded as WordsOf folds the words it finds.
std::string FoldedWord(std::string_view utf8);

// The code point at text[i] (UTF-8; a malformed byte counts as U+FFFD), with
// i moved past it.
char32_t NextCodePoint(std::string_view text, size_t& i);

}  // namespace gtrx
