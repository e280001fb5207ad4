// The strings that converted documents put into flat-file codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gtrx {

// "%05lu#%s": the name of a place in the infobase. An empty fragment names
// the document itself. Double quotes and bytes from 0x80 up in the fragment
// are written "%XX", so that no name ends the code's string and a link's
// "#caf%C3%A9" reaches the place a document names "caf\xC3\xA9".
std::string JumpName(uint32_t urlId, std::string_view fragment);
// The same, appended to name.
void AppendJumpName(std::string& name, uint32_t urlId, std::string_view fragment);

// text with every double quote and control byte (below 0x20, and DEL)
// written "%XX": a code's quoted string ends at the first quote, and a line
// break in it would begin a line of codes of its own, so neither document
// data nor a setting (a path, the browser) may carry one into it.
std::string CodeString(std::string_view text);

// url with every byte up to 0x20, from 0x7F up and the double quote written
// "%XX": a program link hands the URL to the browser as one argument, so no
// byte of it may split the command line or end the code's string, and the
// flat file's character set is not UTF-8.
std::string CommandLineUrl(std::string_view url);

// The text of a program link that starts browser on url.
std::string BrowserCommand(std::string_view browser, std::string_view url);

}  // namespace gtrx
