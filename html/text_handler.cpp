#include "html/text_handler.h"

#include <algorithm>
#include <cstring>

#include "html/byte_scan.h"
#include "html/character_reference.h"
#include "html/tag_table.h"
#include "html/text_util.h"

namespace gtrx {
namespace {

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Copies the size bytes of text to out with each run of white space written
// as one space, the first run joined to the space owed by leadingSpace;
// returns the length written, and in *plain whether all of it is plain text
// (IsPlainTextByte). Most of a text's white space is single spaces between
// words, which stay as they are: whole blocks without other white space and
// without a space after white space are copied at once. Blocks are read up to
// a block past the end of text and from the byte before it, which must be a
// space when leadingSpace and no white space otherwise; they are written up
// to a block past the end of out, which has room for size + 1 bytes and a
// block.
size_t CollapseWhiteSpace(const char* text, size_t size, bool leadingSpace, char* out,
                          bool* plain) {
    using byte_scan::Block;
    char* next = out;
    bool inSpace = leadingSpace;
    bool special = false;
    if (leadingSpace) {
        *next++ = ' ';
    }
    auto otherSpace = [](Block block) { return block - '\t' < 5; };  // tab to carriage return
    size_t at = 0;
    while (at < size) {
        Block block = byte_scan::LoadBlock(text + at);
        Block before = byte_scan::LoadBlock(text + at - 1);
        size_t same =
            std::min(byte_scan::FirstSet(otherSpace(block) |
                                         ((block == ' ') & (otherSpace(before) | (before == ' ')))),
                     size - at);
        // The whole block, of which the bytes past same are written over
        // later or lie past the end: a copy of known size needs no call.
        std::memcpy(next, &block, sizeof block);
        special |= byte_scan::FirstSet(NotPlainText(block)) < same;
        next += same;
        at += same;
        if (same > 0) {
            inSpace = text[at - 1] == ' ';
        }
        if (at < size && same < sizeof(Block)) {
            // White space: a space unless one came just before.
            if (!inSpace) {
                *next++ = ' ';
                inSpace = true;
            }
            ++at;
        }
    }
    *plain = !special;
    return next - out;
}

bool IsBetweenItems(const HtmlToken& previous) {
    return previous.group == ElementGroup::Table || previous.group == ElementGroup::List;
}

}  // namespace

void TextHandler::handle(std::string_view text, const HtmlToken& previous, bool preformatted) {
    bool keep = previous.kind == ElementKind::Text || (preformatted && !text.empty());
    if (!keep && std::all_of(text.begin(), text.end(), IsLineEnd)) {
        out_.oweSpace(out_.spaceOwed() || (!text.empty() && !IsLayoutGroup(previous.group)));
        return;
    }
    // White space that begins a line, or stands between the rows, cells and
    // items of tables and lists, is the HTML source's layout.
    bool lineStart = !preformatted && out_.line() != DocumentWriter::Line::Content;
    if (!preformatted && IsBetweenItems(previous) && TrimmedAsciiSpace(text).empty()) {
        out_.oweSpace(false);
        return;
    }
    if (lineStart) {
        size_t first = 0;
        while (first < text.size() && IsAsciiSpace(static_cast<unsigned char>(text[first]))) {
            ++first;
        }
        text.remove_prefix(first);
        if (text.empty()) {
            out_.oweSpace(false);
            return;
        }
    }
    out_.writeDocumentHeader();
    std::string decoded;
    if (text.find('&') != std::string_view::npos) {
        decoded = DecodeCharacterReferences(text, ReferenceContext::Text);
        text = decoded;
    }
    bool leadingSpace = out_.spaceOwed() && !lineStart;
    out_.oweSpace(false);
    if (out_.writeOwedMark(text, leadingSpace)) {
        leadingSpace = false;
    }
    if (preformatted) {
        writePreformattedText(text);
    } else {
        writeCollapsedText(text, leadingSpace);
    }
    out_.writeRaw("\r\n");
}

// Inside PRE the text stays as it is, but for its carriage returns.
void TextHandler::writePreformattedText(std::string_view text) {
    while (!text.empty()) {
        size_t run = RunWithout<'\r'>(text);
        out_.writeDocumentText(text.substr(0, run));
        text.remove_prefix(std::min(run + 1, text.size()));
    }
}

// Each run of white space becomes a single space, and so does a run that
// follows the space owed by leadingSpace. The text is copied first between a
// byte and a block of room, so that it is read a block at a time to its end.
void TextHandler::writeCollapsedText(std::string_view text, bool leadingSpace) {
    constexpr size_t kRoom = sizeof(byte_scan::Block);
    if (paddedText_.size() < text.size() + 1 + kRoom) {
        paddedText_.resize(text.size() + 1 + kRoom);
        collapsedText_.resize(text.size() + 1 + kRoom);
    }
    // A first space is a space after a space when one is owed.
    paddedText_[0] = leadingSpace ? ' ' : 'x';
    text.copy(paddedText_.data() + 1, text.size());
    bool plain;
    size_t length = CollapseWhiteSpace(paddedText_.data() + 1, text.size(), leadingSpace,
                                       collapsedText_.data(), &plain);
    std::string_view collapsed(collapsedText_.data(), length);
    // Most text is plain and needs no codes.
    if (plain) {
        out_.writePlainText(collapsed);
    } else {
        out_.writeDocumentText(collapsed);
    }
}

}  // namespace gtrx
