// Checking that converter output is a well-formed flat file.
#pragma once

#include <string>
#include <string_view>

namespace gtrx::test {

// An empty string when flat is well-formed, else what is wrong and where:
// every "<" of text is doubled, every code is "<" (or "</"), two capital
// letters and anything up to its ">", with quoted strings closed inside it;
// notes (NT) are closed and never nested; every link (JL or PL) is closed by
// an EL before the end, every EL closes one, and no note, jump destination
// (JD) or other link stands inside a link. Record breaks inside a link are
// allowed.
std::string FlatFileSyntaxError(std::string_view flat);

}  // namespace gtrx::test
