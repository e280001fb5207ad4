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
// and goes out in Windows-1252 with readable stand-ins for the characters
// that has not. It keeps what the flat file requires: a jump destination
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

    void emit(FlatFileCode kind, const CodeArgument& argument = {}) {
        writer_.emit(kind, argument);
    }
    // Bytes as they are, without any rewriting.
    void writeRaw(std::string_view bytes) { writer_.writeText(bytes); }
    // A JD or JL code naming JumpName(urlId, fragment).
    void emitJump(FlatFileCode kind, uint32_t urlId, std::string_view fragment);

    // The header is owed from the start of the conversion until it is
    // written, once, by the first call.
    void oweHeader() { headerPending_ = true; }
    bool headerPending() const { return headerPending_; }
    void writeDocumentHeader();
    // Whether the document's record (its header) is in the flat file.
    bool documentWritten() const { return documentWritten_; }

    // A record break with an optional level name; restates the styles,
    // centring and line width in force.
    void recordBreak(std::string_view name);

    // Text is UTF-8; a byte that is no part of a UTF-8 character stands for
    // itself, as a Windows-1252 byte.
    void writeDocumentText(std::string_view text, ControlBytes control = ControlBytes::AsLayout);
    // One character beyond ASCII, as its Windows-1252 code or its stand-in.
    void writeCharacter(uint32_t cp);

    // What record breaks restate.
    void setStyle(StyleFlag style, bool on) {
        styleFlags_ = on ? styleFlags_ | style : styleFlags_ & ~style;
    }
    void setCentered(bool centered) { centered_ = centered; }
    void setLineWidth(int16_t twips) { lineWidth_ = twips; }
    int16_t lineWidth() const { return lineWidth_; }

    // Links: a JL or PL code opens one, which EL closes; destinations met
    // inside it follow the EL.
    void openLink(FlatFileCode kind, std::string_view target);
    void openJumpLink(uint32_t urlId, std::string_view fragment);
    void closeLink();
    bool linkOpen() const { return linkOpen_; }
    // A jump destination in the document, held back while the header is
    // owed or a link is open.
    void writeDestination(std::string_view fragment);

    // Line ends after an inline element, owed as a space to the text that
    // follows unless a block comes first.
    bool spaceOwed() const { return spaceOwed_; }
    void oweSpace(bool owed) { spaceOwed_ = owed; }

  private:
    size_t writeSpecialCharacter(std::string_view text, ControlBytes control);
    void writeFallback(std::string_view fallback);
    void writeHeldDestinations();

    const DocumentToConvert& document_;
    const ConversionOptions& options_;
    FlatFileWriter writer_;
    bool headerPending_ = false;
    bool documentWritten_ = false;
    uint8_t styleFlags_ = 0;
    bool centered_ = false;
    int16_t lineWidth_ = 0;  // twips; not 0 inside PRE
    bool linkOpen_ = false;
    bool spaceOwed_ = false;
    std::vector<std::string> heldDestinations_;
    std::string jumpName_;  // room for the name of a jump code
};

}  // namespace gtrx
