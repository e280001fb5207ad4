#include "html/tag_attributes.h"

#include <algorithm>

#include "html/text_util.h"

namespace gtrx {
namespace {

size_t SkipSpaces(std::string_view text, size_t at) {
    while (at < text.size() && IsAsciiSpace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    return at;
}

AnchorType AnchorTypeOf(std::string_view tagText) {
    size_t a = 0;
    while (a < tagText.size() && AsciiUpper(tagText[a]) != 'A') {
        ++a;
    }
    if (a == tagText.size()) {
        return AnchorType::None;
    }
    std::string_view attribute = tagText.substr(SkipSpaces(tagText, a + 1));
    if (StartsWithIgnoringCase(attribute, "HREF")) {
        return AnchorType::Link;
    }
    if (StartsWithIgnoringCase(attribute, "NAME")) {
        return AnchorType::Name;
    }
    return AnchorType::None;
}

std::optional<std::string> AnchorValue(std::string_view tagText) {
    size_t mark = tagText.find('=');
    if (mark == std::string_view::npos) {
        size_t href = FindIgnoringCase(tagText, "HREF");
        if (href == std::string_view::npos) {
            return std::nullopt;
        }
        mark = href + 3;
    }
    size_t start = SkipSpaces(tagText, mark + 1);
    bool quoted = start < tagText.size() && tagText[start] == '"';
    if (quoted) {
        ++start;
    }
    // An empty quoted value ("") is no value, not a closing quote.
    if (start >= tagText.size() || (quoted && tagText[start] == '"')) {
        return std::nullopt;
    }
    // The first character is always taken; an unquoted value also ends at
    // white space, so that a following attribute stays out of the URL.
    size_t end = start + 1;
    while (end < tagText.size()) {
        unsigned char c = tagText[end];
        if (c == '"' || c == '>' || (!quoted && IsAsciiSpace(c))) {
            break;
        }
        end += (c == '\\' && end + 1 < tagText.size()) ? 2 : 1;
    }
    return std::string(tagText.substr(start, end - start));
}

bool IsKnownImageExtension(std::string_view source) {
    size_t dot = source.size();
    while (dot > 1 && !IsAsciiPunctuation(static_cast<unsigned char>(source[dot - 1]))) {
        --dot;
    }
    std::string_view extension = dot > 1 ? source.substr(dot) : source;
    for (std::string_view known : {"GIF", "BMP", "JPG", "JPE", "PCX", "TIF"}) {
        if (StartsWithIgnoringCase(extension, known)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> AttributeValue(std::string_view name, std::string_view tagText) {
    size_t at = FindIgnoringCase(tagText, name);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    at = SkipSpaces(tagText, at + name.size());
    if (at == tagText.size() || tagText[at] != '=') {
        return std::nullopt;
    }
    size_t start = SkipSpaces(tagText, at + 1);
    size_t end;
    if (start < tagText.size() && tagText[start] == '"') {
        ++start;
        end = tagText.find('"', start);
        if (end == std::string_view::npos) {
            end = tagText.find('>', start);
        }
        if (end == std::string_view::npos) {
            end = tagText.size();
        }
    } else {
        end = start;
        while (end < tagText.size() && tagText[end] != '>' &&
               !IsAsciiSpace(static_cast<unsigned char>(tagText[end]))) {
            ++end;
        }
    }
    return std::string(tagText.substr(start, end - start));
}

AnchorAttributes ReadAnchor(std::string_view tagText) {
    return {AnchorTypeOf(tagText), AnchorValue(tagText)};
}

ImageAttributes ReadImage(std::string_view tagText) {
    ImageAttributes image;
    image.alternativeText = AttributeValue("ALT", tagText);
    image.source = AttributeValue("SRC", tagText);
    if (std::optional<std::string> border = AttributeValue("BORDER", tagText)) {
        image.border = ReadDecimal(*border);
    }
    image.knownExtension = image.source && IsKnownImageExtension(*image.source) ? 1 : 0;
    return image;
}

int32_t ReadDecimal(std::string_view text) {
    size_t at = SkipSpaces(text, 0);
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    int64_t value = 0;
    for (; at < text.size() && IsAsciiDigit(text[at]); ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > INT32_MAX) {
            value = static_cast<int64_t>(INT32_MAX) + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace gtrx
