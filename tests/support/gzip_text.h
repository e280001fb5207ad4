// Compressing fixtures as a server stores them: gzip files.
#pragma once

#include <string>

namespace gtrx::test {

// text as one gzip member.
std::string Gzip(const std::string& text);

}  // namespace gtrx::test
