#include "html/code_strings.h"

#include "html/byte_scan.h"

namespace gtrx {
namespace {

// Appends text to out with each byte that escaped() picks written "%XX".
// escaped() takes a byte or a block of them, so that the runs between escapes
// are found a block at a time.
template <typename Pick>
void AppendPercentEncoded(std::string& out, std::string_view text, Pick escaped) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    while (!text.empty()) {
        size_t plain = byte_scan::RunUntil(text, escaped, escaped);
        out.append(text.substr(0, plain));
        text.remove_prefix(plain);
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
    // "%05lu", without the cost of a formatter: names come by the thousand.
    char digits[16];
    char* end = digits + sizeof digits;
    char* first = end;
    do {
        *--first = static_cast<char>('0' + urlId % 10);
        urlId /= 10;
    } while (urlId != 0);
    while (end - first < 5) {
        *--first = '0';
    }
    name.append(first, end - first) += '#';
    AppendPercentEncoded(name, fragment, [](auto c) { return (c == '"') | (c >= 0x80); });
}

std::string JumpName(uint32_t urlId, std::string_view fragment) {
    std::string name;
    AppendJumpName(name, urlId, fragment);
    return name;
}

std::string CodeString(std::string_view text) {
    std::string encoded;
    AppendPercentEncoded(encoded, text,
                         [](auto c) { return (c == '"') | (c < 0x20) | (c == 0x7F); });
    return encoded;
}

std::string CommandLineUrl(std::string_view url) {
    std::string encoded;
    AppendPercentEncoded(encoded, url,
                         [](auto c) { return (c <= 0x20) | (c >= 0x7F) | (c == '"'); });
    return encoded;
}

std::string BrowserCommand(std::string_view browser, std::string_view url) {
    return CodeString(browser) + " " + CommandLineUrl(url);
}

}  // namespace gtrx
