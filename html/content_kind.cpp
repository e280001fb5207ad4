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

// An SVG document: its first element, after white space, an XML
// declaration, comments and a doctype, is "<svg".
bool LooksLikeSvg(std::string_view head) {
    if (head.starts_with("\xEF\xBB\xBF")) {
        head.remove_prefix(3);  // UTF-8's byte-order mark
    }
    for (;;) {
        while (!head.empty() && IsAsciiSpace(head.front())) {
            head.remove_prefix(1);
        }
        std::string_view close = head.starts_with("<?")     ? "?>"
                                 : head.starts_with("<!--") ? "-->"
                                 : head.starts_with("<!")   ? ">"
                                                            : "";
        if (close.empty()) {
            return StartsWithIgnoringCase(head, "<svg") && head.size() > 4 &&
                   (IsAsciiSpace(head[4]) || head[4] == '>' || head[4] == '/');
        }
        size_t end = head.find(close);
        if (end == std::string_view::npos) {
            return false;
        }
        head.remove_prefix(end + close.size());
    }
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
    std::string decoded(head.size() * 2 + CharsetDecoder::kOutputSlack, '\0');
    CharsetDecoder decoder(*marked);
    size_t consumed = 0;
    decoded.resize(decoder.decode(head, decoded.data(), decoded.size(), true, &consumed));
    return decoded;
}

bool LooksLikeHtml(std::string_view head) {
    for (size_t p = 0; p + 6 < head.size(); ++p) {
        std::string_view rest = head.substr(p);
        if (StartsWithIgnoringCase(rest, "<H") || StartsWithIgnoringCase(rest, "<TITLE") ||
            StartsWithIgnoringCase(rest, "<BODY")) {
            return true;
        }
    }
    return false;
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
    if (LooksLikeSvg(head)) {
        return ContentKind::Image;
    }
    if (LooksLikeHtml(head)) {
        return ContentKind::Html;
    }
    if (length > 3 && head.substr(0, 2) == "%!") {
        return ContentKind::PostScript;
    }
    return ContentKind::PlainText;
}

}  // namespace gtrx
