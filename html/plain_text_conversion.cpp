// The plain-text conversion of HtmlConverter: lines joined into paragraphs.
#include <algorithm>

#include "foundation/field_text.h"
#include "html/html_converter.h"
#include "html/text_util.h"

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

}  // namespace

bool HtmlConverter::convertPlainText() {
    if (headerPending_) {
        recordBreak("Title");
        writeDocumentHeader();
        writeDocumentText(FieldText(fetch_.nativeFileName));
        emit(FlatFileCode::RD);
    }
    char buffer[kBlockSize];
    for (;;) {
        size_t length = input_.read(buffer, sizeof buffer);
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
        writeDocumentText(block.substr(lineStart, lineFeed - lineStart));
        emit(FlatFileCode::CR);
        size_t next = lineFeed + 1;
        bool paragraphEnd = false;
        if (IsAt(block, next, '\n')) {
            for (; IsAt(block, next, '\n'); ++next) {
                emit(FlatFileCode::CR);
            }
            paragraphEnd = true;
        } else if (IsAt(block, next, '\t') ||
                   (IsAt(block, next + 1, ' ') && IsAt(block, next + 2, ' ') &&
                    IsAt(block, next + 3, ' '))) {
            paragraphEnd = true;
        }
        if (paragraphEnd) {
            emit(FlatFileCode::RD);
        } else if (!IsSpaceAt(block, next + 1)) {
            writer_.writeText(" ");
        }
        lineStart = next;
    }
    writeDocumentText(block.substr(lineStart));
}

}  // namespace gtrx
