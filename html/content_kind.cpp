#include "html/content_kind.h"

#include "foundation/error.h"
#include "html/charset_decoder.h"
#include "html/text_util.h"

namespace gtrx {
namespace {

struct NamedType {
    std::string_view type;
    ContentKind kind;
};

constexpr NamedType kContentTypes[] = {
    {"text/html", ContentKind::Html},
    {"text/plain", ContentKind::PlainText},
    {"text/richtext", ContentKind::RichText},
    {"image/gif", ContentKind::Gif},
    {"image/tiff", ContentKind::Tiff},
    {"image/jpeg", ContentKind::Jpeg},
    {"image/pcx", ContentKind::Pcx},
    {"audio/x-wav", ContentKind::Wav},
    {"video/mpeg", ContentKind::Mpeg},
    {"video/x-msvideo", ContentKind::Avi},
    {"application/postscript", ContentKind::PostScript},
};

constexpr std::string_view kXhtmlType = "application/xhtml+xml";

std::string_view MediaType(std::string_view contentType) {
    contentType = contentType.substr(0, contentType.find(';'));
    while (!contentType.empty() && IsAsciiSpace(contentType.back())) {
        contentType.remove_suffix(1);
    }
    return contentType;
}

// The images the converter places, by their signatures: without a content
// type (file and Gopher URLs) they would otherwise count as binary data.
std::optional<ContentKind> ImageKindOf(std::string_view head) {
    if (head.starts_with("GIF87a") || head.starts_with("GIF89a")) {
        return ContentKind::Gif;
    }
    if (head.starts_with("\xFF\xD8\xFF")) {
        return ContentKind::Jpeg;
    }
    if (head.starts_with(std::string_view("II*\0", 4)) ||
        head.starts_with(std::string_view("MM\0*", 4))) {
        return ContentKind::Tiff;
    }
    if (head.starts_with("\x89PNG\r\n\x1A\n")) {
        return ContentKind::Image;
    }
    return std::nullopt;
}

std::string_view WithoutLeadingSpace(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view other) {
    return text.size() == other.size() && StartsWithIgnoringCase(text, other);
}

// The name of the element that text begins with, up to the white space,
// ">" or "/>" that ends it ("<svg:svg x" gives "svg:svg"); empty when text
// begins with no element (as "<https://host/>" does).
std::string_view FirstElementName(std::string_view text) {
    if (text.size() < 2 || text[0] != '<' || !IsAsciiLetter(text[1])) {
        return {};
    }
    size_t end = 2;
    while (end < text.size() &&
           (IsAsciiLetter(text[end]) || IsAsciiDigit(text[end]) || text[end] == '-' ||
            text[end] == '_' || text[end] == '.' || text[end] == ':')) {
        ++end;
    }
    std::string_view after = text.substr(end);
    if (!after.empty() && !IsAsciiSpace(after[0]) && after[0] != '>' && !after.starts_with("/>")) {
        return {};
    }
    return text.substr(1, end - 1);
}

// The elements that browsers take to begin an HTML document when no type
// names it, and the head's META and LINK, which only HTML has there.
constexpr std::string_view kHtmlFirstElements[] = {
    "html", "head",  "body", "title", "script", "style", "iframe", "h1",   "div",
    "font", "table", "a",    "b",     "br",     "p",     "meta",   "link",
};

bool IsHtmlFirstElement(std::string_view name) {
    for (std::string_view element : kHtmlFirstElements) {
        if (EqualsIgnoringCase(name, element)) {
            return true;
        }
    }
    return false;
}

bool IsHtmlDoctype(std::string_view declaration) {
    if (!StartsWithIgnoringCase(declaration, "<!doctype")) {
        return false;
    }
    std::string_view name = WithoutLeadingSpace(declaration.substr(9));
    return StartsWithIgnoringCase(name, "html") &&
           (name.size() == 4 || IsAsciiSpace(name[4]) || name[4] == '>');
}

// What stands before the first element of a markup document: XML
// declarations, processing instructions, comments, doctypes.
struct Prolog {
    bool xmlDeclared = false;
    bool htmlDoctype = false;
    bool comment = false;
    std::string_view rest;  // what follows; empty when the prolog runs past the head
};

Prolog ReadProlog(std::string_view head) {
    Prolog prolog;
    if (head.starts_with("\xEF\xBB\xBF")) {
        head.remove_prefix(3);  // UTF-8's byte-order mark
    }
    for (head = WithoutLeadingSpace(head);; head = WithoutLeadingSpace(head)) {
        std::string_view close = head.starts_with("<?")     ? "?>"
                                 : head.starts_with("<!--") ? "-->"
                                 : head.starts_with("<!")   ? ">"
                                                            : "";
        if (close.empty()) {
            prolog.rest = head;
            return prolog;
        }
        prolog.xmlDeclared = prolog.xmlDeclared || (head.starts_with("<?xml") && head.size() > 5 &&
                                                    (IsAsciiSpace(head[5]) || head[5] == '?'));
        prolog.comment = prolog.comment || head.starts_with("<!--");
        prolog.htmlDoctype = prolog.htmlDoctype || IsHtmlDoctype(head);
        size_t end = head.find(close, 2);
        head = end == std::string_view::npos ? std::string_view() : head.substr(end + close.size());
    }
}

// What head is when it begins with markup, by its prolog and its first
// element: Html for an HTML doctype or first element, Image for SVG,
// Unconvertible for any other XML (declared so, or another first element,
// such as an OpenSearch description or a feed). A document that begins
// with a comment and no element is HTML, as browsers take it. None when
// head begins with text.
std::optional<ContentKind> MarkupKindOf(std::string_view head) {
    Prolog prolog = ReadProlog(head);
    std::string_view element = FirstElementName(prolog.rest);
    if (prolog.htmlDoctype || EqualsIgnoringCase(element, "html")) {
        return ContentKind::Html;
    }
    if (EqualsIgnoringCase(element, "svg")) {
        return ContentKind::Image;
    }
    if (prolog.xmlDeclared) {
        return ContentKind::Unconvertible;
    }
    if (!element.empty()) {
        return IsHtmlFirstElement(element) ? ContentKind::Html : ContentKind::Unconvertible;
    }
    if (prolog.comment) {
        return ContentKind::Html;
    }
    return std::nullopt;
}

// Text holds next to no control characters; tabs, line ends and form feeds
// are layout.
bool IsControlByte(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F;
}

// A NUL byte, or more than one byte in twenty a control character.
bool LooksBinary(std::string_view head) {
    size_t controls = 0;
    for (unsigned char c : head) {
        if (c == 0) {
            return true;
        }
        controls += IsControlByte(c) ? 1 : 0;
    }
    // Multiplying avoids the rounding of a division: of 512 bytes, 25 controls give 500 and pass
    // as text, 26 give 520 and do not. An empty head is not binary.
    return controls * 20 > head.size();
}

// UTF-16 text, which is full of NUL bytes, is recognised by its byte-order
// mark and looked at decoded.
std::string DecodedHead(std::string_view head) {
    size_t markLength = 0;
    std::optional<Charset> marked = CharsetOfByteOrderMark(head, &markLength);
    if (!marked || marked->encoding == Encoding::Utf8) {
        return std::string(head);
    }
    // Two bytes of UTF-16 become at most three of UTF-8, so double the size is ample, and the
    // slack lets even a tiny head be decoded.
    std::string decoded(head.size() * 2 + CharsetDecoder::kOutputSlack, '\0');
    CharsetDecoder decoder(*marked);
    size_t consumed = 0;
    // last is true because no further block follows: a character cut off at the end of the head
    // becomes U+FFFD.
    decoded.resize(decoder.decode(head, decoded.data(), decoded.size(), true, &consumed));
    return decoded;
}

}  // namespace

std::optional<ContentKind> ContentKindOfType(std::string_view contentType) {
    std::string_view type = MediaType(contentType);
    while (!type.empty() && IsAsciiSpace(type.front())) {
        type.remove_prefix(1);
    }
    if (type.empty()) {
        return std::nullopt;
    }
    for (const NamedType& named : kContentTypes) {
        if (type.size() == named.type.size() && StartsWithIgnoringCase(type, named.type)) {
            return named.kind;
        }
    }
    if (type.size() == kXhtmlType.size() && StartsWithIgnoringCase(type, kXhtmlType)) {
        return ContentKind::Html;
    }
    return StartsWithIgnoringCase(type, "image/") ? ContentKind::Image : ContentKind::Unconvertible;
}

ContentKind SniffContentKind(DocumentSource& source) {
    char buffer[512];
    size_t length = 0;
    try {
        for (size_t got = 1; got > 0 && length < sizeof buffer; length += got) {
            got = source.read(buffer + length, sizeof buffer - length);
        }
        source.rewind();
    } catch (const Error&) {
        return ContentKind::Unreadable;
    }
    if (std::optional<ContentKind> image = ImageKindOf(std::string_view(buffer, length))) {
        return *image;
    }
    std::string decoded = DecodedHead(std::string_view(buffer, length));
    std::string_view head = decoded;
    if (LooksBinary(head)) {
        return ContentKind::NonText;
    }
    if (std::optional<ContentKind> markup = MarkupKindOf(head)) {
        return *markup;
    }
    if (length > 3 && head.substr(0, 2) == "%!") {
        return ContentKind::PostScript;
    }
    return ContentKind::PlainText;
}

}  // namespace gtrx
