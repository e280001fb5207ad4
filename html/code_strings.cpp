#include "html/code_strings.h"

#include <algorithm>
#include <charconv>

namespace gtrx {
namespace {

// Appends text to out with each byte that escaped() picks written "%XX".
template <typename Pick>
void AppendPercentEncoded(std::string& out, std::string_view text, Pick escaped) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    while (!text.empty()) {
        auto plain = std::find_if(text.begin(), text.end(), [&escaped](char c) {
            return escaped(static_cast<unsigned char>(c));
        });
        out.append(text.begin(), plain);
        text.remove_prefix(plain - text.begin());
        if (!text.empty()) {
            auto c = static_cast<unsigned char>(text.front());
            const char escape[] = {'%', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
            out.append(escape, sizeof escape);
            text.remove_prefix(1);
        }
    }
}

}  // namespace

void AppendJumpName(std::string& name, uint32_t urlId, std::string_view fragment) {
    char digits[10];
    size_t count = std::to_chars(digits, digits + sizeof digits, urlId).ptr - digits;
    name.append(count < 5 ? 5 - count : 0, '0').append(digits, count) += '#';
    AppendPercentEncoded(name, fragment, [](unsigned char c) { return c == '"' || c >= 0x80; });
}

std::string JumpName(uint32_t urlId, std::string_view fragment) {
    std::string name;
    AppendJumpName(name, urlId, fragment);
    return name;
}

std::string CodeString(std::string_view text) {
    std::string encoded;
    AppendPercentEncoded(encoded, text,
                         [](unsigned char c) { return c == '"' || c < 0x20 || c == 0x7F; });
    return encoded;
}

std::string CommandLineUrl(std::string_view url) {
    std::string encoded;
    AppendPercentEncoded(encoded, url,
                         [](unsigned char c) { return c <= 0x20 || c >= 0x7F || c == '"'; });
    return encoded;
}

std::string BrowserCommand(std::string_view browser, std::string_view url) {
    return CodeString(browser) + " " + CommandLineUrl(url);
}

}  // namespace gtrx
