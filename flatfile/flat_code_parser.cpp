/*
 * Turns one code, already split into a name, an argument and a closing mark, into a ParsedCode, or
 * into nothing when the argument does not have the form its name asks for. ParseCode deals with
 * the closing forms itself and looks up the reader of any other code in a table indexed by its two
 * capitals. Readers of structured arguments take the pieces in order through an ArgumentScanner
 * and then check that nothing is left over, so a code is accepted whole or not at all. The table
 * is filled once, at first use, and only read afterwards.
 */
#include "flatfile/flat_code_parser.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "flatfile/windows1252.h"

namespace gtrx {
namespace {

// Reads an argument piece by piece; every read fails (and consumes nothing)
// when the piece is not there.
class ArgumentScanner {
  public:
    explicit ArgumentScanner(std::string_view text) : text_(text) {}

    bool atEnd() const { return text_.empty(); }
    std::string_view rest() const { return text_; }

    // Because a failed try leaves the text where it was, a caller can test one alternative after
    // another, as FontCode does with its families.
    bool literal(std::string_view expected) {
        if (!text_.starts_with(expected)) {
            return false;
        }
        text_.remove_prefix(expected.size());
        return true;
    }

    // A string in double quotes, without them.
    std::optional<std::string_view> quoted() {
        if (!text_.starts_with('"')) {
            return std::nullopt;
        }
        // The search starts at 1 to pass the opening quote. A quote cannot be escaped, so the next
        // one ends the string: in "ab",CP it is at 3, the result is the two characters from 1, and
        // ,CP is left.
        size_t close = text_.find('"', 1);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view inside = text_.substr(1, close - 1);
        text_.remove_prefix(close + 1);
        return inside;
    }

    // Everything up to the next "," (or the end).
    std::string_view field() {
        // Without a comma, find gives npos and substr takes all that is left. The comma itself is
        // not consumed, since the literals that FontCode tries next begin with it.
        std::string_view piece = text_.substr(0, text_.find(','));
        text_.remove_prefix(piece.size());
        return piece;
    }

    std::optional<uint32_t> number() {
        uint32_t value = 0;
        // For an unsigned type from_chars takes no sign, and it skips no blanks. A number too
        // large for 32 bits is an error rather than a wrapped value. Reading stops at the first
        // character that is no digit, which the caller must then deal with.
        auto [end, error] = std::from_chars(text_.data(), text_.data() + text_.size(), value);
        if (error != std::errc() || end == text_.data()) {
            return std::nullopt;
        }
        text_.remove_prefix(end - text_.data());
        return value;
    }

    // Inches as written ("-0.25000"), as twips.
    std::optional<int16_t> inches() {
        double value = 0;
        // The fixed format takes no exponent, but from_chars still reads "inf" and "nan". The
        // isfinite test is needed for the latter, as a NaN would pass both range comparisons
        // below.
        auto [end, error] = std::from_chars(text_.data(), text_.data() + text_.size(), value,
                                            std::chars_format::fixed);
        if (error != std::errc() || end == text_.data() || !std::isfinite(value)) {
            return std::nullopt;
        }
        // An inch has 1440 twips, so -0.25000 becomes -360. The range is tested on the rounded
        // double because casting one that does not fit int16_t is undefined; lengths beyond about
        // 22.75 inches either way are refused.
        double twips = std::round(value * 1440.0);
        if (twips < INT16_MIN || twips > INT16_MAX) {
            return std::nullopt;
        }
        text_.remove_prefix(end - text_.data());
        return static_cast<int16_t>(twips);
    }

  private:
    std::string_view text_;
};

// A name that may carry its double quotes ("\"Heading 1\"" or "Title").
std::string_view Unquoted(std::string_view name) {
    // Two characters are the least, so that a lone quote is not taken for both the opening and the
    // closing one. A name with a quote at one end only is kept as it is.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        return name.substr(1, name.size() - 2);
    }
    return name;
}

// The start of every element code. The caller then sets mode, extra, values or border as its kind
// needs, and members it does not touch keep the defaults of the type.
ParsedCode ElementCode(FlatElementKind kind, std::string_view text = {}) {
    ParsedCode code;
    code.element.kind = kind;
    code.text = text;
    return code;
}

// A bare code is accepted too and leaves mode at its default; an argument other than "+" or "-" is
// refused.
std::optional<ParsedCode> ToggleCode(FlatElementKind kind, std::string_view argument) {
    ParsedCode code = ElementCode(kind);
    if (argument == "+") {
        code.element.mode = static_cast<uint8_t>(Toggle::On);
    } else if (argument == "-") {
        code.element.mode = static_cast<uint8_t>(Toggle::Off);
    } else if (!argument.empty()) {
        return std::nullopt;
    }
    return code;
}

std::optional<ParsedCode> BareCode(FlatElementKind kind, std::string_view argument) {
    if (!argument.empty()) {
        return std::nullopt;
    }
    return ElementCode(kind);
}

// Up to 255 a Windows-1252 byte, above it a Unicode character.
std::optional<ParsedCode> CharacterCode(std::string_view argument) {
    ArgumentScanner scan(argument);
    std::optional<uint32_t> number;
    // The tests depend on their order: number is dereferenced only after it has been read. Zero is
    // refused, and so is anything above 0x10FFFF, the last Unicode code point.
    if (!scan.literal(":") || !(number = scan.number()) || !scan.atEnd() || *number == 0 ||
        *number > 0x10FFFF) {
        return std::nullopt;
    }
    ParsedCode code;
    code.what = ParsedCode::What::Character;
    // A control character does not fail the code but becomes the replacement character, with the
    // tab as the exception. So ":13" gives U+FFFD, ":65" goes through Windows1252Character, and
    // ":8364" is the euro sign directly.
    bool control = (*number < 0x20 && *number != '\t') || *number == 0x7F;
    code.character = control         ? U'\uFFFD'
                     : *number < 256 ? Windows1252Character(static_cast<unsigned char>(*number))
                                     : static_cast<char32_t>(*number);
    return code;
}

std::optional<ParsedCode> NamedCode(FlatElementKind kind, std::string_view argument) {
    ArgumentScanner scan(argument);
    if (!scan.literal(":")) {
        return std::nullopt;
    }
    // All that follows the colon is the name, commas included, so there is no end test. A colon
    // with nothing after it gives an empty name.
    return ElementCode(kind, Unquoted(scan.rest()));
}

// "<JD:\"name\">", "<JL:Jump,\"name\">", "<PL:Program,\"command\">".
std::optional<ParsedCode> QuotedCode(FlatElementKind kind, std::string_view prefix,
                                     std::string_view argument) {
    ArgumentScanner scan(argument);
    std::optional<std::string_view> text;
    // Unlike in NamedCode, the quotes are required and nothing may follow the closing one.
    if (!scan.literal(prefix) || !(text = scan.quoted()) || !scan.atEnd()) {
        return std::nullopt;
    }
    return ElementCode(kind, *text);
}

std::optional<ParsedCode> FontCode(std::string_view argument) {
    if (argument.empty()) {
        return ElementCode(FlatElementKind::FontReset);
    }
    // The position in these tables is part of the result: families count from 1 and charsets from
    // 2, so reordering the entries changes what is stored.
    static constexpr std::string_view kFamilies[] = {",SR", ",SN", ",FX", ",SC", ",DV"};
    static constexpr std::string_view kCharsets[] = {",PC", ",SY"};
    ArgumentScanner scan(argument);
    if (!scan.literal(":")) {
        return std::nullopt;
    }
    // The name runs to the first comma; a family and a charset may follow, in that order.
    // ":Arial,SN,SY" gives the name Arial, mode 2 and extra 3. A part that is unknown or out of
    // order is not consumed and makes the end test fail.
    ParsedCode code = ElementCode(FlatElementKind::Font, scan.field());
    for (size_t i = 0; i < std::size(kFamilies); ++i) {
        if (scan.literal(kFamilies[i])) {
            code.element.mode = static_cast<uint8_t>(i + 1);
            break;
        }
    }
    for (size_t i = 0; i < std::size(kCharsets); ++i) {
        if (scan.literal(kCharsets[i])) {
            code.element.extra = static_cast<uint8_t>(i + 2);
            break;
        }
    }
    return scan.atEnd() ? std::optional(code) : std::nullopt;
}

// Lengths in inches after ":", separated by ",": IN (three), NT (two).
std::optional<ParsedCode> LengthsCode(FlatElementKind kind, int count, std::string_view argument) {
    ArgumentScanner scan(argument);
    ParsedCode code = ElementCode(kind);
    for (int i = 0; i < count; ++i) {
        std::optional<int16_t> twips;
        // Each length must be there. With a count of 2, ":0.5,-0.25" gives 720 and -360, while
        // ":0.5" alone fails at the missing comma. count must not exceed what values can hold.
        if (!scan.literal(i == 0 ? ":" : ",") || !(twips = scan.inches())) {
            return std::nullopt;
        }
        code.element.values[i] = *twips;
    }
    return scan.atEnd() ? std::optional(code) : std::nullopt;
}

std::optional<ParsedCode> JustifyCode(std::string_view argument) {
    // The position is the mode: a bare code gives 0, ":CN" 1, ":RT" 2 and ":FL" 3. The whole
    // argument has to match.
    static constexpr std::string_view kModes[] = {"", ":CN", ":RT", ":FL"};
    for (size_t mode = 0; mode < std::size(kModes); ++mode) {
        if (argument == kModes[mode]) {
            ParsedCode code = ElementCode(FlatElementKind::Justify);
            code.element.mode = static_cast<uint8_t>(mode);
            return code;
        }
    }
    return std::nullopt;
}

// LW and PT: bare, or one value after ":".
std::optional<ParsedCode> LineWidthCode(std::string_view argument) {
    ParsedCode code = ElementCode(FlatElementKind::LineWidth);
    // A bare code is valid and leaves values[0] at its default.
    if (argument.empty()) {
        return code;
    }
    ArgumentScanner scan(argument);
    std::optional<int16_t> twips;
    if (!scan.literal(":") || !(twips = scan.inches()) || !scan.atEnd()) {
        return std::nullopt;
    }
    code.element.values[0] = *twips;
    return code;
}

std::optional<ParsedCode> PointSizeCode(std::string_view argument) {
    ParsedCode code = ElementCode(FlatElementKind::PointSize);
    if (argument.empty()) {
        return code;
    }
    ArgumentScanner scan(argument);
    std::optional<uint32_t> points;
    // Only whole points pass: for ":10.5" number() stops before the dot and the end test fails.
    // The upper bound makes the cast to int16_t exact.
    if (!scan.literal(":") || !(points = scan.number()) || !scan.atEnd() || *points > INT16_MAX) {
        return std::nullopt;
    }
    code.element.values[0] = static_cast<int16_t>(*points);
    return code;
}

// The two ends differ in form: the closing one takes no argument, the opening one needs both its
// lengths.
std::optional<ParsedCode> NoteCode(bool closing, std::string_view argument) {
    if (closing) {
        return BareCode(FlatElementKind::NoteEnd, argument);
    }
    return LengthsCode(FlatElementKind::NoteStart, 2, argument);
}

// ",Bitmap" or ",Metafile": the object type, 2 for a metafile.
std::optional<uint8_t> ObjectType(ArgumentScanner& scan) {
    if (scan.literal(",Bitmap")) {
        return 1;
    }
    if (scan.literal(",Metafile")) {
        return 2;
    }
    return std::nullopt;
}

// ",BR:w,w,w,w,r,g,b,0,0,0,0,0,0,0,DC"; the four widths are one.
bool ReadBorder(ArgumentScanner& scan, ObjectBorder& border) {
    std::optional<int16_t> width;
    for (int side = 0; side < 4; ++side) {
        if (!scan.literal(side == 0 ? ",BR:" : ",") || !(width = scan.inches())) {
            return false;
        }
        // The widths of the other three sides are read only to get past them.
        if (side == 0) {
            border.width = *width;
        }
    }
    uint8_t* colours[] = {&border.red, &border.green, &border.blue};
    for (uint8_t* colour : colours) {
        std::optional<uint32_t> value;
        if (!scan.literal(",") || !(value = scan.number()) || *value > 255) {
            return false;
        }
        *colour = static_cast<uint8_t>(*value);
    }
    border.present = true;
    // The tail has to match to the letter. When it does not, border is already filled in, but
    // ObjectCode then returns nothing, so the half-read border goes no further.
    return scan.literal(",0,0,0,0,0,0,0,DC");
}

std::optional<ParsedCode> ObjectCode(std::string_view argument) {
    ArgumentScanner scan(argument);
    std::optional<std::string_view> name;
    std::optional<uint8_t> type;
    if (!scan.literal(":") || !(name = scan.quoted()) || !(type = ObjectType(scan))) {
        return std::nullopt;
    }
    ParsedCode code = ElementCode(FlatElementKind::Object, *name);
    code.element.mode = *type;
    // The border may be missing, but anything after the type has to be a complete one; the last
    // test catches text behind it.
    if (!scan.atEnd() && !ReadBorder(scan, code.border)) {
        return std::nullopt;
    }
    return scan.atEnd() ? std::optional(code) : std::nullopt;
}

// "<OD:\"name\",Bitmap,\"file\",\"filter\",CP>", filter and CP optional.
std::optional<ParsedCode> ObjectDefinitionCode(std::string_view argument) {
    ArgumentScanner scan(argument);
    ParsedCode code;
    code.what = ParsedCode::What::ObjectDefinition;
    std::optional<std::string_view> name;
    std::optional<uint8_t> type;
    std::optional<std::string_view> file;
    if (!scan.literal(":") || !(name = scan.quoted()) || !(type = ObjectType(scan)) ||
        !scan.literal(",") || !(file = scan.quoted())) {
        return std::nullopt;
    }
    code.definition.name = *name;
    code.definition.metafile = *type == 2;
    code.definition.file = *file;
    // With ,"filter",CP the second comma is consumed after the filter. With ,CP alone, quoted()
    // fails without consuming anything, and the comma already taken serves as the one before CP.
    if (scan.literal(",")) {
        if (std::optional<std::string_view> filter = scan.quoted()) {
            code.definition.filter = *filter;
            scan.literal(",");
        }
    }
    code.definition.copy = scan.literal("CP");
    return scan.atEnd() ? std::optional(code) : std::nullopt;
}

std::optional<ParsedCode> RecordBreakCode(std::string_view argument) {
    ArgumentScanner scan(argument);
    ParsedCode code;
    code.what = ParsedCode::What::RecordBreak;
    // Level and name are independent and both optional: ,2:"Title" gives level 2 and the text
    // Title, and a bare code leaves both at their defaults. A comma, however, must be followed by
    // a number.
    if (scan.literal(",")) {
        std::optional<uint32_t> level = scan.number();
        if (!level) {
            return std::nullopt;
        }
        code.level = *level;
    }
    if (scan.literal(":")) {
        code.text = Unquoted(scan.rest());
    } else if (!scan.atEnd()) {
        return std::nullopt;
    }
    return code;
}

std::optional<ParsedCode> DefinitionFileCode(std::string_view argument) {
    ArgumentScanner scan(argument);
    std::optional<std::string_view> path;
    if (!scan.literal(":") || !(path = scan.quoted()) || !scan.atEnd()) {
        return std::nullopt;
    }
    ParsedCode code;
    code.what = ParsedCode::What::DefinitionFile;
    code.text = *path;
    return code;
}

// Serves both ends: the table passes false for the opening form, and ParseCode passes true for the
// closing one.
std::optional<ParsedCode> CommentCode(bool closing, std::string_view argument) {
    if (!argument.empty()) {
        return std::nullopt;
    }
    ParsedCode code;
    code.what = closing ? ParsedCode::What::CommentEnd : ParsedCode::What::CommentStart;
    return code;
}

using CodeReader = std::optional<ParsedCode> (*)(std::string_view argument);
using K = FlatElementKind;

// The codes that open something (every code but the closing forms).
constexpr std::pair<std::string_view, CodeReader> kOpeningCodes[] = {
    {"BD", [](std::string_view a) { return ToggleCode(K::Bold, a); }},
    {"IT", [](std::string_view a) { return ToggleCode(K::Italic, a); }},
    {"UN", [](std::string_view a) { return ToggleCode(K::Underline, a); }},
    {"CH", CharacterCode},
    {"CR", [](std::string_view a) { return BareCode(K::LineBreak, a); }},
    {"HR", [](std::string_view a) { return BareCode(K::ParagraphBreak, a); }},
    {"TB", [](std::string_view a) { return BareCode(K::Tab, a); }},
    {"EL", [](std::string_view a) { return BareCode(K::EndLink, a); }},
    {"FD", [](std::string_view a) { return NamedCode(K::FieldStart, a); }},
    {"PS", [](std::string_view a) { return NamedCode(K::ParagraphStyle, a); }},
    {"FT", FontCode},
    {"IN", [](std::string_view a) { return LengthsCode(K::Indent, 3, a); }},
    {"JU", JustifyCode},
    {"LW", LineWidthCode},
    {"PT", PointSizeCode},
    {"JD", [](std::string_view a) { return QuotedCode(K::JumpDestination, ":", a); }},
    {"JL", [](std::string_view a) { return QuotedCode(K::JumpLink, ":Jump,", a); }},
    {"PL", [](std::string_view a) { return QuotedCode(K::ProgramLink, ":Program,", a); }},
    {"OB", ObjectCode},
    {"OD", ObjectDefinitionCode},
    {"RD", RecordBreakCode},
    {"DI", DefinitionFileCode},
    {"CM", [](std::string_view a) { return CommentCode(false, a); }},
    {"NT", [](std::string_view a) { return NoteCode(false, a); }},
};

// The reader of each opening code by its two capitals, looked up at once.
class CodeTable {
  public:
    CodeTable() {
        // Every name in kOpeningCodes must be two capitals, because Slot does not check them. If a
        // name came twice, the later entry would win.
        for (const auto& [name, read] : kOpeningCodes) {
            readers_[Slot(name)] = read;
        }
    }
    CodeReader find(std::string_view name) const {
        // These tests must come before Slot, whose result stays inside the array only for two
        // capitals. A slot without a code holds null, so an unknown name and a malformed one give
        // the same answer.
        return name.size() == 2 && name[0] >= 'A' && name[0] <= 'Z' && name[1] >= 'A' &&
                       name[1] <= 'Z'
                   ? readers_[Slot(name)]
                   : nullptr;
    }

  private:
    // The two letters are digits in base 26: "AA" is 0, "BD" is 1 * 26 + 3 = 29, and "ZZ" is 675,
    // the last slot.
    static size_t Slot(std::string_view name) { return (name[0] - 'A') * 26 + (name[1] - 'A'); }
    CodeReader readers_[26 * 26] = {};
};

const CodeTable& Codes() {
    // C++ initialises a local static once, at the first call, even when several threads arrive
    // together.
    static const CodeTable table;
    return table;
}

}  // namespace

// Looks at the name alone, so ParseCode may still refuse the code for its argument. The names that
// have a closing form are all in the table through their opening one.
bool IsKnownCodeName(std::string_view name) {
    return Codes().find(name) != nullptr;
}

std::optional<ParsedCode> ParseCode(const CodeText& code) {
    // Closing forms must be handled before the table is asked, since its readers would take a
    // closing "CM" for the start of a comment. A closing mark on any other name gives nothing,
    // even where the opening code exists.
    if (code.closing) {
        if (code.name == "CM") {
            return CommentCode(true, code.argument);
        }
        if (code.name == "NT") {
            return NoteCode(true, code.argument);
        }
        if (code.name == "FD") {
            return NamedCode(FlatElementKind::FieldEnd, code.argument);
        }
        return std::nullopt;
    }
    CodeReader read = Codes().find(code.name);
    return read ? read(code.argument) : std::nullopt;
}

}  // namespace gtrx
