/*
 * Finds attributes in the text of a single tag by scanning it from left to right, without building
 * a list of them. A scanner steps over the tag's name and then yields name and value pairs as
 * views into the tag's text; the readers compare names and stop at the first match, or go through
 * the whole tag when several attributes are wanted at once. Decoding of character references comes
 * after scanning, so a quote or ">" written as a reference cannot end a value.
 */
#include "html/tag_attributes.h"

#include <algorithm>
#include <array>

#include "html/character_reference.h"
#include "html/text_util.h"

namespace gtrx {
namespace {

size_t SkipSpaces(std::string_view text, size_t at) {
    while (at < text.size() && IsAsciiSpace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    return at;
}

// What ends an attribute's name: white space, "/", ">" and "=". A table, as
// every byte of an anchor's attributes is looked up.
constexpr std::array<bool, 256> kEndsName = [] {
    std::array<bool, 256> ends{};
    for (int c = 0; c < 256; ++c) {
        ends[c] = (ascii::kClasses[c] & ascii::kSpace) || c == '/' || c == '>' || c == '=';
    }
    return ends;
}();

// The unsigned parameter turns a negative char into an index from 128 to 255, inside the table.
bool IsNameEnd(unsigned char c) {
    return kEndsName[c];
}

// Reads attributes one after another, from the end of the tag's name on.
class AttributeScanner {
  public:
    // The first word is passed over as the tag's name even when the text has no "<".
    explicit AttributeScanner(std::string_view tagText) : text_(tagText) {
        at_ = text_.starts_with("</") ? 2 : text_.starts_with("<") ? 1 : 0;
        while (at_ < text_.size() && !IsNameEnd(text_[at_])) {
            ++at_;
        }
    }

    // The next attribute's name and value; false after the last.
    bool next(std::string_view& name, std::string_view& value) {
        while (at_ < text_.size() && (IsAsciiSpace(text_[at_]) || text_[at_] == '/')) {
            ++at_;
        }
        if (at_ >= text_.size() || text_[at_] == '>') {
            return false;
        }
        // Taking one byte unconditionally also makes every call advance, so a loop over next()
        // ends. "<A =x>" gives the name "=x" with an empty value.
        size_t nameStart = at_++;  // a name may begin with "="
        while (at_ < text_.size() && !IsNameEnd(text_[at_])) {
            ++at_;
        }
        name = text_.substr(nameStart, at_ - nameStart);
        value = {};
        // at_ stays behind the name until an "=" is seen: in "<TD NOWRAP COLSPAN=2>" the look
        // ahead stops at "C", and the next call reads COLSPAN from there.
        size_t mark = SkipSpaces(text_, at_);
        if (mark < text_.size() && text_[mark] == '=') {
            value = readValue(SkipSpaces(text_, mark + 1));
        }
        return true;
    }

  private:
    // Sets at_ behind the value, past a closing quote. A bare value keeps "/" and later quotes, so
    // CLEAR=all/ gives "all/".
    std::string_view readValue(size_t start) {
        char quote = start < text_.size() ? text_[start] : 0;
        size_t end;
        if (quote == '"' || quote == '\'') {
            ++start;
            end = text_.find(quote, start);
            // Without a closing quote nothing after the value is read as an attribute, though the
            // value itself stops at the first ">".
            at_ = end == std::string_view::npos ? text_.size() : end + 1;
            if (end == std::string_view::npos) {
                end = std::min(text_.find('>', start), text_.size());
            }
        } else {
            end = start;
            while (end < text_.size() && text_[end] != '>' &&
                   !IsAsciiSpace(static_cast<unsigned char>(text_[end]))) {
                ++end;
            }
            at_ = end;
        }
        return text_.substr(start, end - start);
    }

    // at_ is the first byte not yet read and never exceeds the size of text_.
    std::string_view text_;
    size_t at_;
};

// The sizes must agree because the comparison covers a prefix only: NAMES would otherwise pass for
// NAME.
bool IsAttributeNamed(std::string_view attribute, std::string_view name) {
    return attribute.size() == name.size() && StartsWithIgnoringCase(attribute, name);
}

// The decoded value of raw into value, none when it is absent or empty.
void ReadNonEmptyValue(std::optional<std::string_view> raw, std::optional<std::string>& value) {
    if (raw && !raw->empty()) {
        DecodeCharacterReferences(*raw, ReferenceContext::Attribute,
                                  value ? *value : value.emplace());
        if (!value->empty()) {
            return;
        }
    }
    value.reset();
}

// Looks behind the last punctuation mark: "img/logo.gif" stops with dot at 9 and compares "gif".
// Only the first three letters count, so "jpeg" matches JPE. When no mark is found after the first
// byte, the whole source is compared.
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

// The result points into tagText, whose bytes must outlive it.
std::optional<std::string_view> RawAttributeValue(std::string_view name, std::string_view tagText) {
    AttributeScanner scanner(tagText);
    std::string_view attribute;
    std::string_view value;
    while (scanner.next(attribute, value)) {
        if (IsAttributeNamed(attribute, name)) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> AttributeValue(std::string_view name, std::string_view tagText) {
    std::optional<std::string_view> raw = RawAttributeValue(name, tagText);
    if (!raw) {
        return std::nullopt;
    }
    return DecodeCharacterReferences(*raw, ReferenceContext::Attribute);
}

// One pass over the attributes finds all three.
void ReadAnchor(std::string_view tagText, AnchorAttributes& anchor) {
    using namespace std::string_view_literals;  // names of known length, not measured per attribute
    std::optional<std::string_view> href;
    std::optional<std::string_view> name;
    std::optional<std::string_view> id;
    AttributeScanner scanner(tagText);
    std::string_view attribute;
    std::string_view value;
    while (scanner.next(attribute, value)) {
        for (auto [place, wanted] :
             {std::pair{&href, "HREF"sv}, {&name, "NAME"sv}, {&id, "ID"sv}}) {
            // An empty first value also holds its place: with HREF="" HREF=x the second is ignored
            // and the link ends up as none.
            if (!*place && IsAttributeNamed(attribute, wanted)) {
                *place = value;
            }
        }
    }
    ReadNonEmptyValue(href, anchor.href);
    ReadNonEmptyValue(name, anchor.name);
    ReadNonEmptyValue(id, anchor.id);
}

ImageAttributes ReadImage(std::string_view tagText) {
    ImageAttributes image;
    image.alternativeText = AttributeValue("ALT", tagText);
    image.title = AttributeValue("TITLE", tagText);
    image.source = AttributeValue("SRC", tagText);
    if (std::optional<std::string> border = AttributeValue("BORDER", tagText)) {
        image.border = ReadDecimal(*border);
    }
    // The extension is judged on the decoded source.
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
        // Pinning the value one past INT32_MAX keeps the next multiplication far inside 64 bits
        // however many digits follow, and lets a negated value reach INT32_MIN. "99999999999" is
        // pinned at 2147483648 twice and clamped to 2147483647; with a minus sign it gives
        // -2147483648.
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
