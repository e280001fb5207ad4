// The plain-text conversion of HtmlConverter: lines joined into paragraphs.
#include <algorithm>
#include <memory>

#include "html/byte_reader.h"
#include "html/html_converter.h"
#include "html/text_util.h"
#include "html/utf8.h"

namespace gtrx {
namespace {

constexpr size_t kBlockSize = 4096;

// Bytes beyond the block count as no character at all.
bool IsAt(std::string_view block, size_t at, char c) {
    return at < block.size() && block[at] == c;
}
bool IsSpaceAt(std::string_view block, size_t at) {
    return at < block.size() && IsAsciiSpace(static_cast<unsigned char>(block[at]));
}

// Where the character after the one at at begins.
size_t NextCharacter(std::string_view block, size_t at) {
    uint32_t cp;
    size_t length = at < block.size() ? DecodeUtf8(block.substr(at), &cp) : 0;
    return at + (length > 0 ? length : 1);
}

}  // namespace

bool HtmlConverter::convertPlainText() {
    if (out_.headerPending()) {
        out_.recordBreak("Title");
        out_.writeDocumentHeader();
        out_.writeDocumentText(document_.fileName);
        out_.emit(FlatFileCode::RD);
    }
    auto reader = std::make_unique<ByteReader>(*input_, documentCharset());
    char buffer[kBlockSize];
    for (;;) {
        size_t length = reader->read(buffer, sizeof buffer);
        if (length == 0 || run_.pumpStatusMessages()) {
            break;
        }
        char* end = std::remove(buffer, buffer + length, '\r');
        writePlainTextBlock(std::string_view(buffer, end - buffer));
    }
    return true;
}

// Each line feed ends a line with CR. A blank line, or a next line that
// starts with a tab or whose second to fourth characters are spaces, ends the
// paragraph (RD); otherwise a space joins the lines, unless the next line's
// second character is white space (its own line feed, say).
void HtmlConverter::writePlainTextBlock(std::string_view block) {
    size_t lineStart = 0;
    for (size_t lineFeed = block.find('\n'); lineFeed != std::string_view::npos;
         lineFeed = block.find('\n', lineStart)) {
        out_.writeDocumentText(block.substr(lineStart, lineFeed - lineStart));
        out_.emit(FlatFileCode::CR);
        size_t next = lineFeed + 1;
        bool paragraphEnd = false;
        size_t second = NextCharacter(block, next);
        if (IsAt(block, next, '\n')) {
            for (; IsAt(block, next, '\n'); ++next) {
                out_.emit(FlatFileCode::CR);
            }
            paragraphEnd = true;
        } else if (IsAt(block, next, '\t') ||
                   (IsAt(block, second, ' ') && IsAt(block, second + 1, ' ') &&
                    IsAt(block, second + 2, ' '))) {
            paragraphEnd = true;
        }
        if (paragraphEnd) {
            out_.emit(FlatFileCode::RD);
        } else if (!IsSpaceAt(block, second)) {
            out_.writeRaw(" ");
        }
        lineStart = next;
    }
    out_.writeDocumentText(block.substr(lineStart));
}

}  // namespace gtrx
