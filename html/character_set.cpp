/*
 * Settles on one character set for a document by trying evidence in a fixed order, each step
 * falling through when it yields nothing usable. Labels, from a content type or a META tag, all
 * end in CharsetOfLabel, which maps known names to the built-in encodings and asks iconv about the
 * rest. DocumentCharset reads the start of the source into a buffer that the mark and declaration
 * checks share; the UTF-8 check then goes on from where that buffer stopped, so the source is
 * rewound only after the decision.
 */
#include "html/character_set.h"

#include <iconv.h>

#include <algorithm>

#include "foundation/error.h"
#include "html/tag_attributes.h"
#include "html/text_util.h"
#include "html/utf8.h"

namespace gtrx {
namespace {

// Bounds the labels handed to iconv; the built-in names are compared before this limit applies.
constexpr size_t kLongestLabel = 40;

// The equal sizes turn the prefix comparison into a whole-label one, so "utf-8x" does not match
// "utf-8".
bool IsOneOf(std::string_view label, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(), [label](std::string_view name) {
        return label.size() == name.size() && StartsWithIgnoringCase(label, name);
    });
}

// Letters, digits and the punctuation of character set names only, so that no
// label can ask iconv for more than a character set ("//TRANSLIT").
bool IsPlainLabel(std::string_view label) {
    return !label.empty() && label.size() <= kLongestLabel &&
           std::all_of(label.begin(), label.end(), [](unsigned char c) {
               return IsAsciiDigit(c) || (AsciiUpper(c) >= 'A' && AsciiUpper(c) <= 'Z') ||
                      c == '-' || c == '_' || c == '.' || c == ':';
           });
}

// Opens a converter only to learn whether iconv accepts the name, and closes it at once so that no
// descriptor is left open.
bool IconvKnows(const std::string& name) {
    iconv_t converter = iconv_open("UTF-8", name.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    iconv_close(converter);
    return true;
}

// Checks UTF-8 a block at a time; a sequence cut by the end of a block is
// carried into the next.
class Utf8Validator {
  public:
    // False once the bytes so far cannot be UTF-8.
    bool feed(std::string_view block) {
        // Completes the carried sequence first. If C3 was carried and the block begins with A9,
        // the joined bytes decode with length 2, so 2 - 1 = 1 byte is dropped from the block
        // before the scan goes on.
        if (carried_ > 0) {
            size_t taken = std::min(block.size(), sizeof carry_ - carried_);
            std::copy_n(block.data(), taken, carry_ + carried_);
            std::string_view joined(carry_, carried_ + taken);
            uint32_t cp;
            size_t length = DecodeUtf8(joined, &cp);
            if (length == 0) {
                // With fewer than four bytes joined and the block used up, the sequence may still
                // be completed by a later block; four bytes that do not decode never will be.
                if (joined.size() < sizeof carry_ && block.size() == taken) {
                    carried_ = joined.size();
                    return true;  // still cut off
                }
                return false;
            }
            block.remove_prefix(length - carried_);
            carried_ = 0;
        }
        size_t at = 0;
        while (at < block.size()) {
            if (static_cast<unsigned char>(block[at]) < 0x80) {
                ++at;
                continue;
            }
            uint32_t cp;
            size_t length = DecodeUtf8(block.substr(at), &cp);
            if (length == 0) {
                // No UTF-8 sequence is longer than four bytes, so a failure with that many at hand
                // is an error and not a cut. Fewer are carried without judging them: the next
                // feed, or complete() at the end, decides.
                if (block.size() - at >= sizeof carry_) {
                    return false;
                }
                carried_ = block.size() - at;
                std::copy_n(block.data() + at, carried_, carry_);
                return true;
            }
            at += length;
        }
        return true;
    }

    // Whether the bytes fed form valid UTF-8 as a whole.
    bool complete() const { return carried_ == 0; }

  private:
    // Room for the longest UTF-8 sequence. Between calls at most three bytes wait here, since a
    // fourth settles the matter.
    char carry_[4];
    size_t carried_ = 0;
};

// The source must stand just past head, whose bytes are fed first so that a character split
// between head and the first block is still joined. A document that ends inside a character is not
// valid.
bool RestIsValidUtf8(DocumentSource& source, std::string_view head) {
    Utf8Validator validator;
    if (!validator.feed(head)) {
        return false;
    }
    char block[64 * 1024];
    try {
        for (size_t got; (got = source.read(block, sizeof block)) > 0;) {
            if (!validator.feed(std::string_view(block, got))) {
                return false;
            }
        }
    } catch (const Error&) {
        // What could be read decides.
    }
    return validator.complete();
}

// A "charset" attribute decides alone: when its label is unknown the result is none, and "content"
// is not consulted.
std::optional<Charset> CharsetOfMeta(std::string_view tag) {
    if (std::optional<std::string> label = AttributeValue("charset", tag)) {
        return CharsetOfLabel(*label);
    }
    std::optional<std::string> equivalent = AttributeValue("http-equiv", tag);
    std::optional<std::string> content = AttributeValue("content", tag);
    if (equivalent && content && IsOneOf(TrimmedAsciiSpace(*equivalent), {"content-type"})) {
        return CharsetOfContentType(*content);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Charset> CharsetOfLabel(std::string_view label) {
    label = TrimmedAsciiSpace(label);
    // The names handled without iconv come first, so they give the same Charset whatever the
    // system's iconv calls them.
    if (IsOneOf(label, {"utf-8", "utf8", "unicode-1-1-utf-8"})) {
        return Charset{Encoding::Utf8, ""};
    }
    if (IsOneOf(label, {"utf-16", "utf-16le", "unicode", "ucs-2"})) {
        return Charset{Encoding::Utf16LittleEndian, ""};
    }
    if (IsOneOf(label, {"utf-16be", "unicodefffe"})) {
        return Charset{Encoding::Utf16BigEndian, ""};
    }
    if (IsOneOf(label,
                {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1",
                 "iso88591", "latin1", "l1", "cp819", "ibm819", "csisolatin1", "iso-ir-100",
                 "iso_8859-1:1987", "us-ascii", "ascii", "ansi_x3.4-1968", "us"})) {
        return Charset{Encoding::Windows1252, ""};
    }
    if (!IsPlainLabel(label)) {
        return std::nullopt;
    }
    std::string name(label);
    // Upper case gives one spelling per label, so "Shift_JIS" and "shift_jis" yield Charsets that
    // compare equal.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return AsciiUpper(c); });
    if (!IconvKnows(name)) {
        return std::nullopt;
    }
    return Charset{Encoding::Other, name};
}

std::optional<Charset> CharsetOfContentType(std::string_view contentType) {
    for (size_t semicolon = contentType.find(';'); semicolon != std::string_view::npos;
         semicolon = contentType.find(';', semicolon + 1)) {
        // This is everything after the semicolon, later parameters included, which is why the
        // value is cut again at the end.
        std::string_view parameter = TrimmedAsciiSpace(contentType.substr(semicolon + 1));
        if (!StartsWithIgnoringCase(parameter, "charset")) {
            continue;
        }
        parameter = TrimmedAsciiSpace(parameter.substr(7));
        // Passes over longer names that merely begin with "charset": "charsets=x" leaves "s=x"
        // here, and the search moves to the next semicolon.
        if (parameter.empty() || parameter[0] != '=') {
            continue;
        }
        parameter = TrimmedAsciiSpace(parameter.substr(1));
        if (!parameter.empty() && (parameter[0] == '"' || parameter[0] == '\'')) {
            char quote = parameter[0];
            parameter.remove_prefix(1);
            parameter = parameter.substr(0, parameter.find(quote));
        }
        // In "text/html; charset=utf-8; a=b" the value is still "utf-8; a=b" here and is cut to
        // "utf-8". The first "charset" parameter with a "=" decides, even when its label is
        // unknown.
        return CharsetOfLabel(parameter.substr(0, parameter.find_first_of("; \t")));
    }
    return std::nullopt;
}

// *length is written only when a mark is found.
std::optional<Charset> CharsetOfByteOrderMark(std::string_view bytes, size_t* length) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        *length = 3;
        return Charset{Encoding::Utf8, ""};
    }
    if (bytes.starts_with("\xFF\xFE")) {
        *length = 2;
        return Charset{Encoding::Utf16LittleEndian, ""};
    }
    if (bytes.starts_with("\xFE\xFF")) {
        *length = 2;
        return Charset{Encoding::Utf16BigEndian, ""};
    }
    return std::nullopt;
}

std::optional<Charset> DeclaredCharset(std::string_view head) {
    size_t at = 0;
    while (at < head.size()) {
        std::string_view rest = head.substr(at);
        if (rest.starts_with("<!--")) {
            size_t end = head.find("-->", at + 4);
            if (end == std::string_view::npos) {
                break;
            }
            at = end + 3;
            continue;
        }
        // A "<" that begins no tag, as in "a < b", is text, and the scan moves on by one byte.
        if (rest[0] != '<' || rest.size() < 2 ||
            !(IsAsciiLetter(rest[1]) || rest[1] == '/' || rest[1] == '!' || rest[1] == '?')) {
            ++at;
            continue;
        }
        size_t end = head.find('>', at);
        std::string_view tag =
            rest.substr(0, end == std::string_view::npos ? rest.size() : end - at + 1);
        // The character after "<meta" must end the name, so that "<metadata" is not taken for it.
        if (StartsWithIgnoringCase(tag, "<meta") && tag.size() > 5 &&
            (IsAsciiSpace(tag[5]) || tag[5] == '/')) {
            // A META without a usable character set, such as one naming the author, does not end
            // the scan.
            if (std::optional<Charset> charset = CharsetOfMeta(tag)) {
                bool utf16 = charset->encoding == Encoding::Utf16LittleEndian ||
                             charset->encoding == Encoding::Utf16BigEndian;
                return utf16 ? Charset{Encoding::Utf8, ""} : *charset;
            }
        }
        if (end == std::string_view::npos) {
            break;
        }
        at = end + 1;
    }
    return std::nullopt;
}

namespace {

// DocumentCharset, leaving the source wherever reading stopped.
Charset CharsetReadFrom(DocumentSource& source, std::string_view contentType, bool html) {
    char head[kDeclarationScanLength];
    size_t length = 0;
    try {
        // A read may return fewer bytes than asked for, so this repeats until the buffer is full
        // or a read returns 0. When a read fails, length still counts the earlier ones.
        for (size_t got = 1; got > 0 && length < sizeof head; length += got) {
            got = source.read(head + length, sizeof head - length);
        }
    } catch (const Error&) {
        // What could be read decides.
    }
    std::string_view start(head, length);
    size_t markLength = 0;
    if (std::optional<Charset> marked = CharsetOfByteOrderMark(start, &markLength)) {
        return *marked;
    }
    if (std::optional<Charset> labelled = CharsetOfContentType(contentType)) {
        return *labelled;
    }
    if (html) {
        if (std::optional<Charset> declared = DeclaredCharset(start)) {
            return *declared;
        }
    }
    // Comes last because it may read the whole document. An empty document passes and counts as
    // UTF-8.
    if (RestIsValidUtf8(source, start)) {
        return Charset{Encoding::Utf8, ""};
    }
    return Charset{Encoding::Windows1252, ""};
}

}  // namespace

Charset DocumentCharset(DocumentSource& source, std::string_view contentType, bool html) {
    Charset charset = CharsetReadFrom(source, contentType, html);
    source.rewind();
    return charset;
}

}  // namespace gtrx
