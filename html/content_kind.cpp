#include "html/content_kind.h"

#include "foundation/error.h"
#include "foundation/file.h"
#include "html/text_util.h"

namespace gtrx {
namespace {

struct NamedType {
    std::string_view type;
    ContentKind kind;
};

constexpr NamedType kContentTypes[] = {
    {"text/html", ContentKind::Html},         {"text/plain", ContentKind::PlainText},
    {"text/richtext", ContentKind::RichText}, {"image/gif", ContentKind::Gif},
    {"image/tiff", ContentKind::Tiff},        {"image/jpeg", ContentKind::Jpeg},
    {"image/pcx", ContentKind::Pcx},          {"audio/x-wav", ContentKind::Wav},
    {"video/mpeg", ContentKind::Mpeg},        {"video/x-msvideo", ContentKind::Avi},
};

std::string_view MediaType(std::string_view contentType) {
    contentType = contentType.substr(0, contentType.find(';'));
    while (!contentType.empty() && IsAsciiSpace(contentType.back())) {
        contentType.remove_suffix(1);
    }
    return contentType;
}

bool IsTextByte(unsigned char c) {
    return (c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n' || c == '\r';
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
    for (const NamedType& named : kContentTypes) {
        if (type.size() == named.type.size() && StartsWithIgnoringCase(type, named.type)) {
            return named.kind;
        }
    }
    return std::nullopt;
}

ContentKind SniffContentKind(const std::string& path) {
    char buffer[512];
    size_t length = 0;
    try {
        File file;
        file.open(path, File::Mode::Read);
        for (size_t got = 1; got > 0 && length < sizeof buffer; length += got) {
            got = file.read(buffer + length, sizeof buffer - length);
        }
    } catch (const Error&) {
        return ContentKind::Unreadable;
    }
    std::string_view head(buffer, length);
    for (unsigned char c : head) {
        if (!IsTextByte(c)) {
            return ContentKind::NonText;
        }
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
