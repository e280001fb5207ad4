// Converts one retrieved document into flat-file codes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/job_settings.h"
#include "flatfile/byte_sink.h"
#include "flatfile/flat_file_writer.h"
#include "foundation/file.h"
#include "html/character_set.h"
#include "html/content_kind.h"
#include "html/conversion_run.h"
#include "html/html_token.h"
#include "html/html_tokenizer.h"
#include "netlib/trovel32.h"

namespace gtrx {

struct ImageAttributes;

// The converter of one document: created for it, convert() once, destroyed.
// It decides the document's ContentKind from fetch's content type (or, for a
// type it does not know, from the file's first bytes) and appends the
// document to the flat file: HTML token by token, plain text line by line,
// GIF, TIFF and JPEG documents as image objects whose file it moves beside
// the flat file; other kinds write nothing. Text is read in the document's
// character set and written in the flat file's, Windows-1252, with readable
// stand-ins for the characters that has not. Every document record starts,
// before its first text or anchor, with a note naming its URL and its own jump
// destination. Inline images are placed as objects too: retrieved through the
// run, else the placeholder "DEFAULT.BMP" of the program (ProgramFile), else
// their alternative text.
//
// settings, run, fetch and the two sinks must outlive the converter. Errors
// reading the document are raised (Error FileOpen from the constructor,
// FileRead from convert); failed writes are not errors here: the conversion
// goes on and the sinks know what reached them.
class HtmlConverter {
  public:
    // Opens fetch.resultFile. level and urlId are those of the document's
    // entry in the retrieval list. Image files go to the directory of
    // settings.destination; their definitions are marked to be copied into
    // the infobase when headerWritten (the flat file's header is complete).
    HtmlConverter(const JobSettings& settings, ConversionRun& run, uint8_t level, uint32_t urlId,
                  ByteSink* objectDefinitionFile, ByteSink* flatFile, const FetchRecord& fetch,
                  bool headerWritten = true);
    HtmlConverter(const HtmlConverter&) = delete;
    HtmlConverter& operator=(const HtmlConverter&) = delete;
    ~HtmlConverter();

    // Converts the document; true when a conversion ran to its end (also one
    // the user cancelled), false when the kind is not converted or the HTML
    // file is empty.
    bool convert();

    ContentKind contentKind() const { return contentKind_; }
    // Whether convert() put the document's record (its note and jump
    // destination) into the flat file; a document without any text has none.
    bool wroteDocument() const { return documentWritten_; }
    // Bytes of the image files this document placed beside the flat file.
    uint32_t imageBytes() const { return imageBytes_; }

    // "%05lu#%s": the name of a place in the infobase. An empty fragment
    // names the document itself. Double quotes and bytes from 0x80 up in the
    // fragment are written "%XX", so that no name ends the code's string and
    // a link's "#caf%C3%A9" reaches the place a document names "caf\xC3\xA9".
    static std::string JumpName(uint32_t urlId, std::string_view fragment);

    // text with every double quote written "%22": a code's quoted string
    // ends at the first quote, so document data must not carry one into it.
    static std::string CodeString(std::string_view text);

    // url with every byte up to 0x20, from 0x7F up and the double quote
    // written "%XX": a program link hands the URL to the browser as one
    // argument, so no byte of it may split the command line or end the
    // code's string, and the flat file's character set is not UTF-8.
    static std::string CommandLineUrl(std::string_view url);

  private:
    enum class AnchorState { None = 0, Link = 1, Name = 2 };
    enum StyleFlag : uint8_t { Bold = 1, Underline = 2, Italic = 4 };
    enum class ListType : uint32_t { Dl = 1, Dir = 2, Menu = 3, Ol = 4, Ul = 5 };
    struct ListLevel {
        ListType type;
        uint16_t counter = 0;
    };
    struct NamedStyle {
        std::string name;
        uint32_t count = 0;
    };

    // Conversions by kind.
    bool convertHtml();
    bool convertPlainText();
    void writePlainTextBlock(std::string_view block);
    Charset documentCharset();

    // One token to its handler; false when the user cancelled.
    bool dispatch(const HtmlToken& token, std::string_view text);

    // Primitives the handlers share.
    void writeDocumentHeader();
    void recordBreak(std::string_view name);
    // How writeDocumentText writes tabs, line feeds and form feeds: as the
    // layout they stand for, or as character codes like other control bytes.
    enum class ControlBytes { AsLayout, AsCharacterCodes };
    // Text is UTF-8; a byte that is no part of a UTF-8 character stands for
    // itself, as a Windows-1252 byte.
    void writeDocumentText(std::string_view text, ControlBytes control = ControlBytes::AsLayout);
    size_t writeSpecialCharacter(std::string_view text, ControlBytes control);
    // One character beyond ASCII, as its Windows-1252 code or its stand-in.
    void writeCharacter(uint32_t cp);
    void writeFallback(std::string_view fallback);
    void emit(FlatFileCode kind, const CodeArgument& argument = {}) {
        writer_.emit(kind, argument);
    }
    // A JD or JL code naming JumpName(urlId, fragment).
    void emitJump(FlatFileCode kind, uint32_t urlId, std::string_view fragment);

    // Handlers of the token groups.
    void handleText(std::string_view text);
    void writePreformattedText(std::string_view text);
    void writeCollapsedText(std::string_view text, bool leadingSpace);
    void handleComment(std::string_view text);
    void handleAnchor(TagFlag flag, std::string_view text);
    void writeLink(std::string_view value);
    ConversionRun::Link resolveLink(std::string_view reference);
    void closeLink();
    // A jump destination in the document; held back while the header is
    // pending or a link is open, as none may stand before the one or inside
    // the other.
    void writeDestination(std::string_view fragment);
    void writePendingDestinations();
    void handleIdentifier(std::string_view text);
    void handleBase(std::string_view text);
    // A LINK to a page of the same work (next, index, contents and the
    // like) lists that page as an anchor would; it writes nothing.
    void handleLinkElement(std::string_view text);
    // reference resolved against the document's BASE when it has one.
    std::string againstBase(std::string_view reference);
    void handleBlock(ElementKind kind, TagFlag flag, std::string_view text);
    void startPreformatted(std::string_view text);
    void endPreformatted();
    void writePreformattedFont();
    void handleList(ElementKind kind, TagFlag flag);
    static ListType ListTypeOf(ElementKind kind);
    void startListItem();
    void writeIndent(int left, int firstLine);
    void handleCharacterStyle(ElementKind kind, TagFlag flag);
    void setStyle(StyleFlag style, FlatFileCode code, TagFlag flag);
    void openNamedStyle(std::string_view name);
    void closeNamedStyle(std::string_view name);
    void handleImage(TagFlag flag, std::string_view text);
    bool placeRetrievedImage(const ImageAttributes& image);
    bool placePlaceholderImage(const ImageAttributes& image);
    void convertImageDocument(std::string_view extension, uint32_t type);
    void addImageBytes(uint64_t bytes);
    void handleEntity(std::string_view text);
    void writeReferencedCharacter(uint32_t cp, bool numeric);

    const JobSettings& settings_;
    ConversionRun& run_;
    const FetchRecord& fetch_;
    const uint8_t level_;
    const uint32_t urlId_;
    const uint32_t objectCopy_;  // copy flag of the objects written
    std::string url_;            // the document's absolute URL, from fetch
    std::string base_;           // its BASE HREF made absolute; empty when none
    std::string destinationDirectory_;
    uint32_t imageBytes_ = 0;
    // Whether the placeholder image is there, looked up at the document's
    // first image that needs it.
    std::optional<bool> placeholderFound_;
    ContentKind contentKind_;
    File input_;
    FlatFileWriter writer_;
    std::unique_ptr<HtmlTokenizer> tokenizer_;  // while HTML is converted

    bool headerPending_ = false;
    bool documentWritten_ = false;
    // Line ends after an inline element, owed as a space to the text that
    // follows unless a block comes first.
    bool spacePending_ = false;
    // Element identifiers met before the document's header, written after it.
    std::vector<std::string> pendingDestinations_;
    AnchorState anchorState_ = AnchorState::None;
    uint8_t styleFlags_ = 0;
    uint16_t preformattedDepth_ = 0;
    uint16_t centeringDepth_ = 0;
    int16_t lineWidth_ = 0;  // twips; not 0 inside PRE
    std::vector<NamedStyle> namedStyles_;
    std::vector<ListLevel> listStack_;  // innermost last
    std::string collapsedText_;         // room for a text token with its white space collapsed
    std::string jumpName_;              // room for the name of a jump code
    // What the run answered for the references not followed, by reference.
    struct ReferenceHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_map<std::string, ConversionRun::Link, ReferenceHash, std::equal_to<>>
        resolvedLinks_;
};

}  // namespace gtrx
