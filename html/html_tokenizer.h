// Cuts an HTML file into text runs, tags, entity references and comments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "html/byte_reader.h"
#include "html/character_set.h"
#include "html/html_token.h"

namespace gtrx {

// A pull tokenizer over a document, decoded from charset into UTF-8: each
// next() yields one token, current() and its text available through text()
// until the following call. It never builds a tree or checks nesting. Comments
// ("<!-- ... -->", also "<!-->" and one ended by "--!>"), other markup
// declarations and processing instructions are skipped, and so are the
// contents of SCRIPT and STYLE elements, which are no document text. A "<"
// that cannot open a tag (one followed by a blank, a digit or "=") is text.
// A tag runs to its ">", which a quoted attribute value may hold; a "<"
// interrupts it. An "&" begins a reference only where the HTML standard
// reads one (a known name, or "#" and a number); else it is text. A
// reference to a combining mark that composes with the character before it
// stays in that text, so that the two are written as the character they
// compose, as they are when the mark is no reference. Inside
// SVG and MathML, tags are of no kind, and an SVG's text is none either. Line ends right after a
// block, list or form element are dropped, except inside preformatted text (setPreformatted), where
// only the one right after the PRE start tag is; after other tags and references they are text, the
// white space between words.
//
// Memory is fixed: a token's text holds at most kTextCapacity bytes, and is
// mostly handed out where it lies in the reader's buffer. A tag
// or entity reference longer than that is cut; a longer run of text is
// handed out in pieces, cut after its last white space where it has any and
// never inside a character, so that no byte is lost. Read failures raise
// Error FileRead. The source must outlive the tokenizer.
class HtmlTokenizer {
  public:
    static constexpr size_t kTextCapacity = 1023;

    explicit HtmlTokenizer(DocumentSource& input, const Charset& charset = {})
        : reader_(input, charset) {}
    HtmlTokenizer(const HtmlTokenizer&) = delete;
    HtmlTokenizer& operator=(const HtmlTokenizer&) = delete;

    // Reads the first byte. False when the file is empty; then no token
    // follows.
    bool start();

    // Makes the next token current. False when the input had already ended
    // before this call. The token that reaches the end is still made current
    // (true), possibly of kind None.
    bool next();

    const HtmlToken& current() const { return current_; }
    const HtmlToken& previous() const { return previous_; }
    // The current token's bytes. Tags and entity references hold the
    // character that ended them (">" or ";") when there was one, with line
    // feeds turned into spaces and carriage returns and tabs removed.
    std::string_view text() const {
        return length_ == 0 ? std::string_view() : std::string_view(textBytes(), length_);
    }

    // Whether the tokens to come stand inside preformatted text, where the
    // line ends after tags are text.
    void setPreformatted(bool inside) { preformatted_ = inside; }

  private:
    bool advance();
    void skipLineEndsAfterTag();
    void skipRawText();
    // Whether the lookahead's "<" opens a comment, another markup
    // declaration or a processing instruction.
    bool opensDeclaration() {
        if (lookahead_ != '<') {
            return false;
        }
        int c = reader_.peek();
        return c == '!' || c == '?';
    }
    bool skipComments();
    bool skipOneComment();
    bool skipPast(std::string_view end);
    bool opensTag();
    void beginToken();
    void resumeTextRun();
    void collectTag();
    bool collectWholeTag();
    void collectTagInPieces();
    void collect();
    bool takeComposingReference();
    uint32_t composingBase() const;
    void takeOrdinaryRun();
    bool takeLookahead();
    void keepCutText();
    char* textBytes() { return cut_ ? cutText_ : reader_.heldBytes(); }
    const char* textBytes() const { return cut_ ? cutText_ : reader_.heldBytes(); }
    bool splitOverlongText();
    void collectReference(size_t length);
    void classify();
    void classifyForeign();
    void tidyTagText();

    ByteReader reader_;
    int lookahead_ = -1;  // -1: the input has ended
    bool endOfInput_ = true;
    HtmlToken current_;
    HtmlToken previous_;
    // The token's bytes are the first length_ held by the reader, unless the
    // token had to be cut (a tag or reference past kTextCapacity): then the
    // part kept is in cutText_.
    size_t length_ = 0;
    bool cut_ = false;
    char cutText_[kTextCapacity];
    // State of the token being collected.
    int first_ = -1;
    bool inQuote_ = false;
    bool textRun_ = false;  // part of a text run that was too long for one token
    // An overlong text run continues in the next token, which begins with
    // the carried tail of this one.
    bool runContinues_ = false;
    bool carryInQuote_ = false;
    size_t carryOffset_ = 0;
    size_t carryLength_ = 0;
    // The character that the text's last reference composed, while the text
    // ends with it (at composedEnd_): the base of a mark's reference after it.
    uint32_t composed_ = 0;
    size_t composedEnd_ = 0;
    // What the last token leaves for the next call to deal with.
    enum class LineEnds { Keep, DropOne, DropAll };
    LineEnds lineEndsAfterToken_ = LineEnds::Keep;
    // Once a SCRIPT or STYLE start tag was read, what follows the "<" of its
    // end tag ("/SCRIPT", "/STYLE"); empty otherwise.
    std::string_view rawTextEnd_;
    bool preformatted_ = false;
    // Inside SVG or MathML: the element (Svg, Math), and how many of it are
    // open; None outside.
    ElementKind foreign_ = ElementKind::None;
    uint32_t foreignDepth_ = 0;
};

}  // namespace gtrx
