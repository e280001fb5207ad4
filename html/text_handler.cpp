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

// Copies text to out (room for text.size() + 1 bytes) with each run of white
// space written as one space, the first run joined to the space owed by
// leadingSpace; returns the length written, and in *plain whether all of it
// is plain text (IsPlainTextByte). Most of a text's white space is single
// spaces between words, which stay as they are: whole blocks without other
// white space and without a space after white space are copied at once.
size_t CollapseWhiteSpace(std::string_view text, bool leadingSpace, char* out, bool* plain) {
    using byte_scan::Block;
    char* next = out;
    bool inSpace = leadingSpace;
    bool special = false;
    if (leadingSpace) {
        *next++ = ' ';
    }
    auto collapse = [&](char c) {
        if (!IsAsciiSpace(c)) {
            *next++ = c;
            special |= !IsPlainTextByte(c);
            inSpace = false;
        } else if (!inSpace) {
            *next++ = ' ';
            inSpace = true;
        }
    };
    size_t at = 0;
    if (!text.empty()) {
        collapse(text[at++]);
    }
    auto otherSpace = [](Block block) { return block - '\t' < 5; };  // tab to carriage return
    while (at + sizeof(Block) <= text.size()) {
        Block block = byte_scan::LoadBlock(text.data() + at);
        Block before = byte_scan::LoadBlock(text.data() + at - 1);
        size_t same = byte_scan::FirstSet(
            otherSpace(block) | ((block == ' ') & (otherSpace(before) | (before == ' '))));
        std::memcpy(next, text.data() + at, same);
        special |= byte_scan::FirstSet(NotPlainText(block)) < same;
        next += same;
        at += same;
        if (same > 0) {
            inSpace = text[at - 1] == ' ';
        }
        if (same < sizeof(Block)) {
            collapse(text[at++]);
        }
    }
    while (at < text.size()) {
        collapse(text[at++]);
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
// follows the space owed by leadingSpace.
void TextHandler::writeCollapsedText(std::string_view text, bool leadingSpace) {
    if (collapsedText_.size() < text.size() + 1) {
        collapsedText_.resize(text.size() + 1);
    }
    bool plain;
    size_t length = CollapseWhiteSpace(text, leadingSpace, collapsedText_.data(), &plain);
    std::string_view collapsed(collapsedText_.data(), length);
    // Most text is plain and needs no codes.
    if (plain) {
        out_.writePlainText(collapsed);
    } else {
        out_.writeDocumentText(collapsed);
    }
}

}  // namespace gtrx
