#include "html/html_tokenizer.h"

#include <algorithm>
#include <cstring>

#include "html/byte_scan.h"
#include "html/tag_table.h"
#include "html/text_util.h"
#include "html/utf8.h"

namespace gtrx {
namespace {

// The length of the run of a tag's bytes up to its end ("<" or ">") or to
// its first byte of layout ("\t" to "\r"; vertical tabs and form feeds need
// no tidying, but stopping at them changes nothing). Two tests per block
// rather than one per byte sought: tags make up much of a page.
size_t TagRun(std::string_view bytes) {
    return byte_scan::RunUntil(
        bytes, [](byte_scan::Block block) { return ((block | 2) == '>') | (block - '\t' < 5); },
        [](unsigned char c) { return (c | 2) == '>' || static_cast<unsigned char>(c - '\t') < 5; });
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
        if (!skipComments()) {
            endOfInput_ = true;
            return true;
        }
        first_ = lookahead_;
        reader_.holdLastByte();
    }
    if (first_ == '<' && !textRun_ && opensTag()) {
        collectTag();
        classify();
    } else {
        collect();
        if (first_ == '&' && !textRun_ && isEntityReference()) {
            finishEntity();
        } else {
            current_ = {ElementKind::Text, ElementGroup::None, TagFlag::NotTag};
        }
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
    stoppedAtTerminator_ = false;
}

// The next piece of an overlong text run starts with the carried tail of the
// last one, in the quoting state where that one stopped.
void HtmlTokenizer::resumeTextRun() {
    reader_.moveHold(carryOffset_);
    length_ = carryLength_;
    first_ = length_ > 0 ? static_cast<unsigned char>(textBytes()[0]) : lookahead_;
    inQuote_ = carryInQuote_;
    textRun_ = true;
    stoppedAtTerminator_ = false;
    runContinues_ = false;
    carryOffset_ = 0;
    carryLength_ = 0;
}

bool HtmlTokenizer::skipComments() {
    while (lookahead_ == '<' && reader_.comingBytesAre("!--")) {
        reader_.skip(3);
        if (!skipOneComment()) {
            return false;
        }
    }
    return true;
}

// Reads up to and including "-->" and the character after it. The "--" of
// the opening "<!--" does not count towards the closing one.
bool HtmlTokenizer::skipOneComment() {
    char window[3] = {0, 0, 0};
    for (;;) {
        int c = reader_.next();
        if (c < 0) {
            lookahead_ = -1;
            return false;
        }
        window[0] = window[1];
        window[1] = window[2];
        window[2] = static_cast<char>(c);
        if (std::memcmp(window, "-->", 3) == 0) {
            return advance();
        }
    }
}

// Reads a tag from its "<", the lookahead, up to its ">" or up to the "<"
// that interrupts it, whichever comes first, keeping what fits; the ">" is
// kept too when there is room. A tag loses its line ends and tabs.
void HtmlTokenizer::collectTag() {
    length_ = 1;
    bool layout = false;
    for (;;) {
        std::string_view ahead = reader_.buffered();
        size_t run = TagRun(ahead);
        while (run < ahead.size() && ahead[run] != '<' && ahead[run] != '>') {
            layout = true;
            run += 1 + TagRun(ahead.substr(run + 1));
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
            stoppedAtTerminator_ = true;
            return;
        }
        if (lookahead_ == '<' || lookahead_ == '&') {
            return;
        }
    }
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
        if (first_ == '&' && !textRun_) {
            keepCutText();
            return false;  // a reference without white space: cut like a tag
        }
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

// A collection that began with "&" is a reference unless white space comes
// before its first ";" and it was not ended by ";" or ">" ("AT&T rocks").
bool HtmlTokenizer::isEntityReference() const {
    std::string_view collected = text();
    for (size_t i = 1; i < length_ && collected[i] != ';'; ++i) {
        if (IsAsciiSpace(static_cast<unsigned char>(collected[i]))) {
            return stoppedAtTerminator_;
        }
    }
    return true;
}

// Takes in the ">" or ";" that ended a reference (a "<" or "&" that
// interrupted it begins the next token instead); a reference is tidied as a
// tag is.
void HtmlTokenizer::finishEntity() {
    if (stoppedAtTerminator_) {
        takeLookahead();
        advance();
    }
    tidyTagText();
    classify();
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
