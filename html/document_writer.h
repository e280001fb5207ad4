// The flat-file side of one document's conversion: the codes and text that
// every element handler writes through, and the state of the output that
// they share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "flatfile/byte_sink.h"
#include "flatfile/flat_file_writer.h"
#include "html/conversion_input.h"

namespace gtrx {

// Writes one document's record: its header (a note naming its URL and its
// own jump destination) before its first text or anchor, record breaks that
// restate the styles in force, and document text, which arrives in UTF-8
// and goes out in Windows-1252, each character that has not as a character
// code of its Unicode number (or, when the options ask, a readable
// stand-in). It keeps what the flat file requires: a jump destination
// never stands before the header or inside a link. document, options and
// the sinks must outlive the writer; failed writes are not errors here, the
// sinks know what reached them.
class DocumentWriter {
  public:
    enum StyleFlag : uint8_t { Bold = 1, Underline = 2, Italic = 4 };
    // How writeDocumentText writes tabs, line feeds and form feeds: as the
    // layout they stand for, or as character codes like other control bytes.
    enum class ControlBytes { AsLayout, AsCharacterCodes };

    DocumentWriter(ByteSink* objectDefinitionFile, ByteSink* flatFile,
                   const DocumentToConvert& document, const ConversionOptions& options)
        : document_(document), options_(options), writer_(objectDefinitionFile, flatFile) {}

    const DocumentToConvert& document() const { return document_; }
    const ConversionOptions& options() const { return options_; }

    // Inside a table cell, which is one line of its row, the codes that
    // would break the line part words instead, and indents and line widths
    // are left out.
    void emit(FlatFileCode kind, const CodeArgument& argument = {});
    // A code that lays out a table's rows and cells, which no cell can hold.
    void emitTableLayout(FlatFileCode kind);
    // Bytes as they are, without any rewriting.
    void writeRaw(std::string_view bytes) { writer_.writeText(bytes); }
    // Text that needs no rewriting, written as it is.
    void writePlainText(std::string_view text) {
        if (!text.empty()) {
            if (line_ == Line::ParagraphOwed) {
                writeOwedParagraph();
            }
            writeOwedSpace();
            writer_.writeText(text);
            line_ = Line::Content;
            linkHasContent_ = true;
        }
    }
    // A JD or JL code naming JumpName(urlId, fragment).
    void emitJump(FlatFileCode kind, uint32_t urlId, std::string_view fragment);

    // The header is owed from the start of the conversion until it is
    // written, once, by the first call.
    void oweHeader() { headerPending_ = true; }
    bool headerPending() const { return headerPending_; }
    void writeDocumentHeader() {
        if (headerPending_) {
            writeHeaderNow();
        }
    }
    // Whether the document's record (its header) is in the flat file.
    bool documentWritten() const { return documentWritten_; }

    // A record break with an optional level name; restates the styles,
    // centring and line width in force.
    void recordBreak(std::string_view name);

    // Text is UTF-8; a byte that is no part of a UTF-8 character stands for
    // itself, as a Windows-1252 byte.
    void writeDocumentText(std::string_view text, ControlBytes control = ControlBytes::AsLayout);
    // One character beyond ASCII, as a character code.
    void writeCharacter(uint32_t cp);

    // What record breaks restate.
    void setStyle(StyleFlag style, bool on) {
        styleFlags_ = on ? styleFlags_ | style : styleFlags_ & ~style;
    }
    bool hasStyle(StyleFlag style) const { return styleFlags_ & style; }
    void setCentered(bool centered) { centered_ = centered; }
    void setLineWidth(int16_t twips) { lineWidth_ = twips; }
    int16_t lineWidth() const { return lineWidth_; }

    // Links: a JL or PL code opens one, which EL closes; destinations met
    // inside it follow the EL.
    void openLink(FlatFileCode kind, std::string_view target);
    void openJumpLink(uint32_t urlId, std::string_view fragment);
    void closeLink();
    bool linkOpen() const { return linkOpen_; }
    // Whether the open link has shown anything yet.
    bool linkHasContent() const { return linkHasContent_; }
    // What the open link shows, in brackets, should it close without other
    // content: the title or file name of an image that was not placed.
    void oweLinkLabel(std::string_view label) { owedLinkLabel_ = label; }
    // A jump destination in the document, held back while the header is
    // owed or a link is open.
    void writeDestination(std::string_view fragment);

    // A paragraph of a list item owed, at indent, to what follows a block of
    // the item that ended on the line, so that it does not join the block's
    // line: content, a link, a table's rows or a code that shapes a paragraph
    // writes it first (HR and the indent).
    // A line break written first (the next item's, the list's end) takes its
    // place.
    void oweParagraph(const IndentRecord& indent) {
        owedIndent_ = indent;
        line_ = Line::ParagraphOwed;
    }

    // A space owed to the text that follows unless a block comes first: for
    // line ends after an inline element, and between the blocks of a cell.
    // The writing of text and characters pays it.
    bool spaceOwed() const { return spaceOwed_; }
    void oweSpace(bool owed) { spaceOwed_ = owed; }

    // Whether anything has been written on the current line: its text, or
    // only the number or bullet of a list item (or a term's indent), or
    // nothing since the line began (or since a block of a list item ended on
    // it, with a paragraph owed).
    enum class Line { Empty, Marked, Content, ParagraphOwed };
    Line line() const { return line_; }
    void markLine() {
        if (openCells_ == 0) {
            line_ = Line::Marked;
        }
    }
    // A block begins or ends: the line ends, unless nothing has been written
    // on it (blocks in blocks add no empty lines); in a table cell a space
    // parts the block from what came before.
    void endLine();

    // Table cells open, across nested tables: while one is, the output is one
    // line of a row.
    void openCell() { ++openCells_; }
    void closeCell() { openCells_ -= openCells_ > 0 ? 1 : 0; }
    bool inCell() const { return openCells_ > 0; }
    // A space owed between what came before on the line and what follows.
    void separate();
    // A block, list or table element begins: the space owed to line ends
    // before it is not, unless it stands in a cell, where blocks part words.
    void beginLayout() {
        if (openCells_ == 0) {
            spaceOwed_ = false;
        }
    }

    // A mark ("^", "_") owed to the first text of a superscript or
    // subscript; cleared by an empty one's end.
    void oweMark(char mark) { owedMark_ = mark; }
    // Writes the mark owed, unless text is a footnote mark in brackets,
    // after a space when spaceFirst; returns whether it wrote.
    bool writeOwedMark(std::string_view text, bool spaceFirst) {
        return owedMark_ != 0 && writeMarkNow(text, spaceFirst);
    }

  private:
    void writeHeaderNow();
    bool writeMarkNow(std::string_view text, bool spaceFirst);
    size_t writeSpecialCharacter(std::string_view text, ControlBytes control);
    void writeFallback(std::string_view fallback);
    void writeHeldDestinations();
    void startLink();
    // Out of line: inlined, it cost every code written registers and stack.
    [[gnu::noinline]] void writeOwedParagraph();
    void writeOwedSpace() {
        if (spaceOwed_) {
            spaceOwed_ = false;
            writer_.writeText(" ");
        }
    }

    const DocumentToConvert& document_;
    const ConversionOptions& options_;
    FlatFileWriter writer_;
    bool headerPending_ = false;
    bool documentWritten_ = false;
    uint8_t styleFlags_ = 0;
    bool centered_ = false;
    int16_t lineWidth_ = 0;  // twips; not 0 inside PRE
    bool linkOpen_ = false;
    bool linkHasContent_ = false;
    std::string owedLinkLabel_;
    bool spaceOwed_ = false;
    Line line_ = Line::Empty;
    IndentRecord owedIndent_;  // while line_ is ParagraphOwed
    uint32_t openCells_ = 0;
    char owedMark_ = 0;
    std::vector<std::string> heldDestinations_;
    std::string jumpName_;  // room for the name of a jump code
};

}  // namespace gtrx
