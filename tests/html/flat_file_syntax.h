// Checking that converter output is a well-formed flat file.
#pragma once

#include <string>
#include <string_view>

namespace gtrx::test {

// An empty string when flat is well-formed, else what is wrong and where:
// every "<" of text is doubled, every code is "<" (or "</"), two capital
// letters and anything up to its ">", with quoted strings closed inside it,
// and notes (NT) are closed and never nested.
std::string FlatFileSyntaxError(std::string_view flat);

}  // namespace gtrx::test
