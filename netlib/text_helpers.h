// Small operations on received and requested text that several parsers and
// protocol clients share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trovel {

// text with its ASCII letters in lower case.
std::string Lowered(std::string_view text);

// The pieces of text between runs of separators; empty pieces are skipped,
// so "a  b " split at " " gives "a" and "b". The pieces point into text.
std::vector<std::string_view> SplitAtRuns(std::string_view text, std::string_view separators);

// True when text holds a control character (below 0x20, or DEL).
bool HasControlCharacter(std::string_view text);

// True when text holds a blank or a control character: as a word of a
// protocol line it would end the word or the line early.
bool HasBlankOrControl(std::string_view text);

// text with every byte for which mustEncode is true written as "%XX".
std::string PercentEncoded(std::string_view text, bool (*mustEncode)(unsigned char byte));

}  // namespace trovel
