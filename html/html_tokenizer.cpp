#include "html/html_tokenizer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "html/byte_scan.h"
#include "html/character_reference.h"
#include "html/composition.h"
#include "html/tag_table.h"
#include "html/text_util.h"
#include "html/utf8.h"

namespace gtrx {
namespace {

// Whether the double and the single quotes of a tag so far are each of an
// even number: the bits of the bytes that are quotes, blocks laid over one
// another, cancel out in pairs.
struct QuoteCount {
    uint32_t doubles = 0;
    uint32_t singles = 0;

    void add(uint32_t doubleBits, uint32_t singleBits) {
        doubles ^= doubleBits;
        singles ^= singleBits;
    }
    bool paired() const {
        return (std::popcount(doubles) & 1) == 0 && (std::popcount(singles) & 1) == 0;
    }
};

// The run of a tag's bytes up to its end ("<" or ">") or to its first byte
// of layout ("\t" to "\r"; vertical tabs and form feeds need no tidying,
// but stopping at them changes nothing): its length and its quotes. A few
// tests per block rather than one per byte sought: tags make up much of a
// page.
struct TagRun {
    size_t length = 0;
    QuoteCount quotes;
};

TagRun ScanTagRun(std::string_view bytes) {
    using byte_scan::Block;
    TagRun run;
    size_t& at = run.length;
    for (; at + sizeof(Block) <= bytes.size(); at += sizeof(Block)) {
        Block block = byte_scan::LoadBlock(bytes.data() + at);
        uint32_t stops = byte_scan::MaskBits(((block | 2) == '>') | (block - '\t' < 5));
        uint32_t before = stops != 0 ? (stops & -stops) - 1 : UINT32_MAX;
        run.quotes.add(byte_scan::MaskBits(block == '"') & before,
                       byte_scan::MaskBits(block == '\'') & before);
        if (stops != 0) {
            at += std::countr_zero(stops);
            return run;
        }
    }
    for (; at < bytes.size(); ++at) {
        auto c = static_cast<unsigned char>(bytes[at]);
        if ((c | 2) == '>' || static_cast<unsigned char>(c - '\t') < 5) {
            break;
        }
        run.quotes.add(c == '"', c == '\'');
    }
    return run;
}

// Whether the end of a tag's bytes ("<a title=\"x") stands inside a quoted
// attribute value: a quote opens one right after its "=" and the same quote
// closes it.
bool EndsInQuotedValue(std::string_view tag) {
    char quote = 0;
    char mark = 0;  // the last byte outside values that is no white space
    for (char c : tag) {
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if ((c == '"' || c == '\'') && mark == '=') {
            quote = c;
        } else if (!IsAsciiSpace(static_cast<unsigned char>(c))) {
            mark = c;
        }
    }
    return quote != 0;
}

}  // namespace

bool HtmlTokenizer::start() {
    endOfInput_ = !advance();
    return !endOfInput_;
}

bool HtmlTokenizer::next() {
    previous_ = current_;
    current_ = {};
    if (!runContinues_) {
        reader_.dropHold();
    }
    if (!endOfInput_ && !runContinues_) {
        if (lineEndsAfterToken_ != LineEnds::Keep) {
            skipLineEndsAfterTag();
        }
        skipRawText();
        endOfInput_ = lookahead_ < 0;
    }
    if (endOfInput_) {
        length_ = 0;
        return false;
    }
    if (runContinues_) {
        resumeTextRun();
    } else {
        beginToken();
        if (opensDeclaration() && !skipComments()) {
            endOfInput_ = true;
            return true;
        }
        first_ = lookahead_;
        reader_.holdLastByte();
    }
    size_t reference = 0;
    if (first_ == '<' && !textRun_ && opensTag()) {
        collectTag();
        classify();
    } else if (first_ == '&' && !textRun_ &&
               (reference = ReferenceLength(reader_.ahead(kLongestReference),
                                            ReferenceContext::Text)) > 0) {
        collectReference(reference);
        classify();
    } else {
        collect();
        current_ = {foreign_ == ElementKind::Svg ? ElementKind::None : ElementKind::Text,
                    ElementGroup::None, TagFlag::NotTag};
    }
    endOfInput_ = lookahead_ < 0;
    return true;
}

bool HtmlTokenizer::advance() {
    lookahead_ = reader_.next();
    return lookahead_ >= 0;
}

// The line ends after a block, list or form element are layout of the HTML
// source outside preformatted text. Inside, they are text, except the one
// that follows the PRE start tag itself. After other tags and references
// they separate words, as any white space does.
void HtmlTokenizer::skipLineEndsAfterTag() {
    LineEnds lineEnds = lineEndsAfterToken_;
    lineEndsAfterToken_ = LineEnds::Keep;
    if (lineEnds == LineEnds::DropOne) {
        if (lookahead_ == '\r') {
            advance();
        }
        if (lookahead_ == '\n') {
            advance();
        }
        return;
    }
    while (lineEnds == LineEnds::DropAll && !preformatted_ &&
           (lookahead_ == '\r' || lookahead_ == '\n')) {
        advance();
    }
}

// Scripts and style sheets run to their end tag whatever they hold.
void HtmlTokenizer::skipRawText() {
    if (rawTextEnd_.empty()) {
        return;
    }
    std::string_view endTag = rawTextEnd_;
    rawTextEnd_ = {};
    while (lookahead_ >= 0 && !(lookahead_ == '<' && reader_.comingBytesAreIgnoringCase(endTag))) {
        std::string_view ahead = reader_.buffered();
        reader_.skip(RunWithout<'<'>(ahead));
        advance();
    }
}

// A "<" opens a tag only before a letter, "/", "!" or "?".
bool HtmlTokenizer::opensTag() {
    int c = reader_.peek();
    return c >= 0 && (IsAsciiLetter(c) || c == '/' || c == '!' || c == '?');
}

void HtmlTokenizer::beginToken() {
    length_ = 0;
    cut_ = false;
    inQuote_ = false;
    textRun_ = false;
    composedEnd_ = 0;
}

// The next piece of an overlong text run starts with the carried tail of the
// last one, in the quoting state where that one stopped.
void HtmlTokenizer::resumeTextRun() {
    reader_.moveHold(carryOffset_);
    length_ = carryLength_;
    first_ = length_ > 0 ? static_cast<unsigned char>(textBytes()[0]) : lookahead_;
    inQuote_ = carryInQuote_;
    textRun_ = true;
    runContinues_ = false;
    carryOffset_ = 0;
    carryLength_ = 0;
    composedEnd_ = 0;
}

// Comments, and the other markup declarations and processing instructions
// ("<!DOCTYPE html>", "<?xml ...?>"), which end at their first ">"; in SVG
// and MathML, CDATA sections, which end at "]]>".
bool HtmlTokenizer::skipComments() {
    while (opensDeclaration()) {
        bool skipped;
        if (reader_.comingBytesAre("!--")) {
            reader_.skip(3);
            skipped = skipOneComment();
        } else if (foreign_ != ElementKind::None && reader_.comingBytesAre("![CDATA[")) {
            reader_.skip(8);
            skipped = skipPast("]]>");
        } else {
            skipped = skipPast(">");
        }
        if (!skipped) {
            return false;
        }
    }
    return true;
}

// Reads up to and including "-->" (or "--!>") and the character after it.
// The "--" of the opening "<!--" does not count towards the closing one, but
// "<!-->" and "<!--->" are whole comments.
bool HtmlTokenizer::skipOneComment() {
    for (std::string_view abrupt : {">", "->"}) {
        if (reader_.comingBytesAre(abrupt)) {
            reader_.skip(abrupt.size());
            return advance();
        }
    }
    char window[4] = {0, 0, 0, 0};
    for (;;) {
        int c = reader_.next();
        if (c < 0) {
            lookahead_ = -1;
            return false;
        }
        std::memmove(window, window + 1, 3);
        window[3] = static_cast<char>(c);
        if (std::memcmp(window + 1, "-->", 3) == 0 || std::memcmp(window, "--!>", 4) == 0) {
            return advance();
        }
    }
}

// Reads up to and including end and the character after it.
bool HtmlTokenizer::skipPast(std::string_view end) {
    for (;;) {
        std::string_view ahead = reader_.buffered();
        size_t at = ahead.find(end[0]);
        reader_.skip(at == std::string_view::npos ? ahead.size() : at);
        if (reader_.peek() < 0) {
            lookahead_ = -1;
            return false;
        }
        if (reader_.comingBytesAre(end)) {
            reader_.skip(end.size());
            return advance();
        }
        reader_.skip(1);
    }
}

// Reads a tag from its "<", the lookahead, up to its ">" or up to the "<"
// that interrupts it, whichever comes first, keeping what fits; the ">" is
// kept too when there is room. A ">" in a quoted attribute value ends no
// tag: the tag is read value by value only when the quotes before a ">" do
// not pair up, which in most tags they do. A tag loses its line ends and
// tabs.
void HtmlTokenizer::collectTag() {
    if (!collectWholeTag()) {
        collectTagInPieces();
    }
}

// Most tags lie whole in the bytes at hand, fit the text, stand on one line
// and pair their quotes: they are taken at once.
bool HtmlTokenizer::collectWholeTag() {
    std::string_view ahead = reader_.buffered();
    TagRun tag = ScanTagRun(ahead);
    size_t run = tag.length;
    if (run == ahead.size() || ahead[run] != '>' || !tag.quotes.paired() ||
        run + 2 > kTextCapacity) {
        return false;
    }
    length_ = run + 2;  // the "<", the run and the ">"
    reader_.skip(run + 1);
    advance();
    return true;
}

void HtmlTokenizer::collectTagInPieces() {
    length_ = 1;
    bool layout = false;
    QuoteCount quotes;
    for (;;) {
        std::string_view ahead = reader_.buffered();
        size_t run = 0;
        for (;;) {
            TagRun piece = ScanTagRun(ahead.substr(run));
            run += piece.length;
            quotes.add(piece.quotes.doubles, piece.quotes.singles);
            if (run == ahead.size() || ahead[run] == '<') {
                break;
            }
            if (ahead[run] == '>') {
                // A tag cut at its capacity has lost the bytes that would tell.
                if (quotes.paired() || cut_ ||
                    !EndsInQuotedValue(std::string_view(reader_.heldBytes(), length_ + run))) {
                    break;
                }
            } else {
                layout = true;
            }
            ++run;
        }
        size_t taken = std::min(run, kTextCapacity - length_);
        length_ += taken;
        reader_.skip(run);
        if (taken < run) {
            keepCutText();
        }
        if (run < ahead.size() || reader_.peek() < 0) {
            break;
        }
    }
    if (reader_.peek() == '>') {
        reader_.skip(1);
        takeLookahead();
    }
    advance();
    if (layout) {
        tidyTagText();
    }
}

// Appends the lookahead and reads on until a character that begins a token
// or ends one, or the end of the input. Text and references end at ";" and
// ">" and are interrupted by "<" and "&"; inside double quotes only "<" and
// ">" stop them.
void HtmlTokenizer::collect() {
    for (;;) {
        if (!takeLookahead() && splitOverlongText()) {
            return;
        }
        takeOrdinaryRun();
        if (!advance()) {
            return;
        }
        while (!inQuote_ && lookahead_ == '&' && takeComposingReference()) {
        }
        if (lookahead_ < 0) {
            return;
        }
        if (inQuote_) {
            if (lookahead_ != '"' && lookahead_ != '<' && lookahead_ != '>') {
                continue;
            }
            inQuote_ = false;
        } else if (lookahead_ == '"') {
            inQuote_ = true;
            continue;
        }
        if (lookahead_ == ';' || lookahead_ == '>') {
            return;
        }
        if (lookahead_ == '<' || lookahead_ == '&') {
            return;
        }
    }
}

// Takes the "&", the lookahead, and the reference after it into the text
// when it is one to a combining mark that composes with the text's last
// character (or with what an earlier such reference composed); the text
// handler decodes it with the rest.
bool HtmlTokenizer::takeComposingReference() {
    std::string_view ahead = reader_.ahead(kLongestReference);
    size_t length = ReferenceLength(ahead, ReferenceContext::Text);
    if (length == 0 || length_ + 1 + length > kTextCapacity) {
        return false;
    }
    std::optional<ReferencedCharacters> mark = ReadCharacterReference(ahead.substr(0, length));
    uint32_t composed = mark && mark->second == 0 ? Compose(composingBase(), mark->first) : 0;
    if (composed == 0) {
        return false;
    }
    takeLookahead();
    length_ += length;
    reader_.skip(length);
    composed_ = composed;
    composedEnd_ = length_;
    advance();
    return true;
}

// The character that the text ends with as it will be written: what the
// last reference composed, else the last character, composed with the one
// before when it is a mark that composes with that ("e" and U+0302 are ê).
uint32_t HtmlTokenizer::composingBase() const {
    if (length_ == composedEnd_) {
        return composed_;
    }
    std::string_view written = text();
    uint32_t last = LastUtf8Character(written);
    char bytes[4];
    size_t lastLength = last == 0 ? 0 : EncodeUtf8(last, bytes);
    uint32_t before = LastUtf8Character(written.substr(0, written.size() - lastLength));
    uint32_t composed = before == 0 ? 0 : Compose(before, last);
    return composed == 0 ? last : composed;
}

// Takes the bytes at hand up to the next one that could end or interrupt the
// token (or change its quoting) in one piece, as the byte-by-byte collection
// would have appended them, up to the text's room.
void HtmlTokenizer::takeOrdinaryRun() {
    std::string_view ahead = reader_.buffered();
    size_t run =
        inQuote_ ? RunWithout<'"', '<', '>'>(ahead) : RunWithout<'"', ';', '>', '<', '&'>(ahead);
    size_t taken = std::min(run, kTextCapacity - length_);
    length_ += taken;
    reader_.skip(taken);
}

// Takes in the byte last read, which lies right after the token's bytes held
// by the reader; false when the token is full.
bool HtmlTokenizer::takeLookahead() {
    if (length_ >= kTextCapacity) {
        return false;
    }
    ++length_;
    return true;
}

// The token is full and goes on: what is kept of it is copied aside, and the
// reader need not hold the rest, which is skipped.
void HtmlTokenizer::keepCutText() {
    if (!cut_) {
        std::memcpy(cutText_, reader_.heldBytes(), length_);
        cut_ = true;
        reader_.dropHold();
    }
}

// The text is full and the run goes on. A text run ends this token after its
// last white space (else at the last character that fits whole) and carries
// the rest into the next one. Returns whether the token ends here.
bool HtmlTokenizer::splitOverlongText() {
    std::string_view full = text();
    size_t cut = length_;
    while (cut > 1 && !IsAsciiSpace(static_cast<unsigned char>(full[cut - 1]))) {
        --cut;
    }
    if (cut <= 1) {
        auto continues = [this, full](size_t at) {
            int c = at < length_ ? static_cast<unsigned char>(full[at]) : lookahead_;
            return c >= 0 && IsUtf8Continuation(static_cast<unsigned char>(c));
        };
        cut = length_;
        while (cut > 1 && continues(cut)) {
            --cut;
        }
    }
    runContinues_ = true;
    carryInQuote_ = inQuote_;
    carryOffset_ = cut;
    carryLength_ = length_ - cut;
    length_ = cut;
    textRun_ = true;
    return true;
}

// A reference is the "&", the lookahead, and the length bytes that follow
// it.
void HtmlTokenizer::collectReference(size_t length) {
    length_ = 1 + length;
    reader_.skip(length);
    advance();
}

// Classifies the tag or reference collected. The next call deals with what
// follows: line ends, and the contents of a SCRIPT or STYLE element.
void HtmlTokenizer::classify() {
    ClassifyTag(text(), current_);
    lineEndsAfterToken_ = IsLayoutGroup(current_.group) ? LineEnds::DropAll : LineEnds::Keep;
    if (current_.endFlag == TagFlag::Start) {
        if (current_.kind == ElementKind::Pre) {
            lineEndsAfterToken_ = LineEnds::DropOne;
        }
        if (current_.kind == ElementKind::Script) {
            rawTextEnd_ = "/SCRIPT";
        } else if (current_.kind == ElementKind::Style) {
            rawTextEnd_ = "/STYLE";
        }
    }
    if (foreign_ != ElementKind::None || current_.kind == ElementKind::Svg ||
        current_.kind == ElementKind::Math) {
        classifyForeign();
    }
}

// The elements of SVG and MathML are no HTML: their tags (an SVG's "title",
// say) are of no kind, and an SVG's text is none either, while a formula's
// stays. The element ends at the end tag that closes its own start tag.
void HtmlTokenizer::classifyForeign() {
    bool selfClosing = text().ends_with("/>");
    if (foreign_ == ElementKind::None) {
        if (current_.endFlag == TagFlag::Start && !selfClosing) {
            foreign_ = current_.kind;
            foreignDepth_ = 1;
        }
        return;
    }
    if (current_.kind == foreign_ && current_.endFlag == TagFlag::End && --foreignDepth_ == 0) {
        foreign_ = ElementKind::None;
        return;
    }
    if (current_.kind == foreign_ && current_.endFlag == TagFlag::Start && !selfClosing) {
        ++foreignDepth_;
    }
    lineEndsAfterToken_ = LineEnds::Keep;
    current_ = {};
}

void HtmlTokenizer::tidyTagText() {
    char* bytes = textBytes();
    size_t kept = RunWithout<'\r', '\n', '\t'>(text());
    for (size_t i = kept; i < length_; ++i) {
        char c = bytes[i];
        if (c == '\r' || c == '\t') {
            continue;
        }
        bytes[kept++] = c == '\n' ? ' ' : c;
    }
    length_ = kept;
}

}  // namespace gtrx
