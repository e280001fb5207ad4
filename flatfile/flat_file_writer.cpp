/*
 * Turns a code and its argument into bytes and appends them to one of two sinks. The emit method
 * picks the layout by kind and reads the argument as the type that layout needs; codes with
 * optional or nested parts go through helpers. Numbers are formatted in a NumericPiece on the
 * stack, while names and other text of unbounded length go straight to the sink. Writes are
 * chained with &&, so the first failed one stops the rest of its code and its false travels back
 * to the caller. The only state kept between calls is the last indent and line width codes.
 */
#include "flatfile/flat_file_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace gtrx {
namespace {

// A numeric piece of a code, printed into a format buffer before it is
// written. Lengths are printed as inches with five decimals, as "%.5f"
// prints twips / 1440.0, without the cost of printf: the five-decimal value
// is twips * 625 / 9, and as 9 is odd no value falls half-way between two
// results.
class NumericPiece {
  public:
    // Copies without checking the room left in the buffer, so add only fixed code text here. Names
    // from a document can have any length and must go to putFlat directly.
    NumericPiece& text(std::string_view text) {
        length_ = std::copy(text.begin(), text.end(), buffer_ + length_) - buffer_;
        return *this;
    }
    NumericPiece& number(uint32_t number) {
        length_ = std::to_chars(buffer_ + length_, buffer_ + sizeof buffer_, number).ptr - buffer_;
        return *this;
    }
    NumericPiece& inches(int16_t twips) {
        if (twips < 0) {
            text("-");
        }
        // Adding 4 before dividing by 9 rounds to the nearest hundred-thousandth: 42 twips give
        // 26254 / 9 = 2917, written "0.02917". The sign is already written, and the largest
        // magnitude, 32768, gives 20480000, which fits 32 bits.
        uint32_t hundredThousandths = (std::abs(twips) * 625u + 4) / 9;
        number(hundredThousandths / 100000).text(".");
        uint32_t fraction = hundredThousandths % 100000;
        // Digits are filled from the right so that leading zeros stay: a fraction of 2917 becomes
        // "02917", where number() would write "2917".
        for (int digit = 4; digit >= 0; --digit) {
            buffer_[length_ + digit] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        length_ += 5;
        return *this;
    }
    // The view points into this object. A temporary piece lasts until the end of the full
    // expression, so it may be passed to putFlat but its view must not be stored.
    std::string_view bytes() const { return std::string_view(buffer_, length_); }

  private:
    char buffer_[128];  // the longest piece: a border's four lengths and three colours
    size_t length_ = 0;
};

template <typename T>
const T* ArgumentAs(const CodeArgument& argument) {
    return std::get_if<T>(&argument);
}

// A negative number wraps to a large u32, but LW gets it back by narrowing to 16 bits: -720
// survives the round trip. For JU the same wrapped value is above 3, so nothing is written.
std::optional<uint32_t> NumberOf(const CodeArgument& argument) {
    if (const long* number = ArgumentAs<long>(argument)) {
        return static_cast<uint32_t>(*number);
    }
    return std::nullopt;
}

// The comma belongs to the piece, so an unlisted family adds nothing at all, and put counts an
// empty piece as written.
std::string_view FamilyPiece(uint8_t family) {
    switch (family) {
        case 1:
            return ",SR";
        case 2:
            return ",SN";
        case 3:
            return ",FX";
        case 4:
            return ",SC";
        case 5:
            return ",DV";
        default:
            return "";
    }
}

std::string_view CharsetPiece(uint8_t charset) {
    switch (charset) {
        case 2:
            return ",PC";
        case 3:
            return ",SY";
        default:
            return "";
    }
}

}  // namespace

// Missing arguments are handled by kind: CH, CM and the record kinds other than RD write nothing
// and succeed, while JU, LW, PT, RD and the toggles fall back to their bare form.
bool FlatFileWriter::emit(FlatFileCode kind, const CodeArgument& argument) {
    switch (kind) {
        case FlatFileCode::OD: {
            const ObjectRecord* object = ArgumentAs<ObjectRecord>(argument);
            return !object || emitObjectDefinition(*object);
        }
        case FlatFileCode::BD:
            return emitToggle("BD", argument);
        case FlatFileCode::CH: {
            uint32_t number = NumberOf(argument).value_or(0);
            return number == 0 ||
                   putFlat(NumericPiece().text("<CH:").number(number).text(">").bytes());
        }
        case FlatFileCode::CM: {
            uint32_t mode = NumberOf(argument).value_or(0);
            return mode == 1 ? putFlat("\r\n<CM>") : mode == 2 ? putFlat("</CM>") : true;
        }
        case FlatFileCode::CR:
            return putFlat("<CR>");
        case FlatFileCode::EL:
            return putFlat("<EL>");
        case FlatFileCode::FD: {
            const FieldRecord* field = ArgumentAs<FieldRecord>(argument);
            return !field || (putFlat(field->mode == 1 ? "<FD:" : "</FD:") &&
                              putFlat(field->name) && putFlat(">"));
        }
        case FlatFileCode::FT:
            return emitFont(ArgumentAs<FontRecord>(argument));
        case FlatFileCode::HR:
            return putFlat("<HR>");
        case FlatFileCode::IN: {
            const IndentRecord* indent = ArgumentAs<IndentRecord>(argument);
            return !indent || putFlat(indentCode(*indent));
        }
        case FlatFileCode::IT:
            return emitToggle("IT", argument);
        case FlatFileCode::JD:
            return emitNamed("<JD:\"", argument, "\">");
        case FlatFileCode::JL:
            return emitNamed("<JL:Jump,\"", argument, "\">");
        case FlatFileCode::JU: {
            uint32_t mode = NumberOf(argument).value_or(0);
            // Indexed by mode, so the test for modes above 3 has to come first: 0 gives "<JU>", 2
            // gives "<JU:RT>".
            static constexpr std::string_view kModes[] = {"", ":CN", ":RT", ":FL"};
            return mode > 3 || (putFlat("<JU") && putFlat(kModes[mode]) && putFlat(">"));
        }
        case FlatFileCode::LW:
            return putFlat(lineWidthCode(static_cast<int16_t>(NumberOf(argument).value_or(0))));
        case FlatFileCode::NT: {
            const NoteRecord* note = ArgumentAs<NoteRecord>(argument);
            if (!note) {
                return true;
            }
            if (note->mode == 1) {
                return putFlat("<NT:") && putFlat(NumericPiece()
                                                      .inches(note->width)
                                                      .text(",")
                                                      .inches(note->height)
                                                      .text(">")
                                                      .bytes());
            }
            return note->mode > 2 || putFlat("</NT>");
        }
        case FlatFileCode::OB: {
            const ObjectRecord* object = ArgumentAs<ObjectRecord>(argument);
            return !object || emitObject(*object);
        }
        case FlatFileCode::PL:
            return emitNamed("<PL:Program,\"", argument, "\">");
        case FlatFileCode::PS:
            return emitNamed("<PS:", argument, ">");
        case FlatFileCode::PT: {
            uint32_t size = NumberOf(argument).value_or(0);
            return putFlat("<PT") &&
                   (size == 0 || putFlat(NumericPiece().text(":").number(size).bytes())) &&
                   putFlat(">");
        }
        case FlatFileCode::RD: {
            const RecordBreak* record = ArgumentAs<RecordBreak>(argument);
            if (!record) {
                return putFlat("<RD>");
            }
            // Each part brings its own separator, so either can be left out: level 1 with name
            // "Title" gives "<RD,1:Title>", level 0 gives "<RD:Title>".
            return putFlat("<RD") &&
                   (record->level == 0 ||
                    putFlat(NumericPiece().text(",").number(record->level).bytes())) &&
                   (record->name.empty() || (putFlat(":") && putFlat(record->name))) &&
                   putFlat(">");
        }
        case FlatFileCode::TB:
            return putFlat("<TB>");
        case FlatFileCode::UN:
            return emitToggle("UN", argument);
    }
    return true;
}

// Indents and line widths repeat (on every list item, every line of
// preformatted text): the last code of each is kept.
std::string_view FlatFileWriter::indentCode(const IndentRecord& indent) {
    // The test for an empty string is needed because indent_ starts as all zeros: a first indent
    // of zeros would compare equal and yield no code. The returned view stays valid until a
    // different indent replaces the string.
    if (indentCode_.empty() || indent != indent_) {
        indent_ = indent;
        NumericPiece code;
        // The written order is left, right, first line, unlike the order of the record's fields.
        // Left 720, right 0 and first line -360 give "<IN:0.50000,0.00000,-0.25000>".
        code.text("<IN:")
            .inches(indent.left)
            .text(",")
            .inches(indent.right)
            .text(",")
            .inches(indent.firstLine)
            .text(">");
        indentCode_ = code.bytes();
    }
    return indentCode_;
}

// Cached like the indent. Width 0 gives the bare "<LW>", and 8640 twips give "<LW:6.00000>".
std::string_view FlatFileWriter::lineWidthCode(int16_t width) {
    if (lineWidthCode_.empty() || width != lineWidth_) {
        lineWidth_ = width;
        NumericPiece code;
        code.text("<LW");
        if (width != 0) {
            code.text(":").inches(width);
        }
        lineWidthCode_ = code.text(">").bytes();
    }
    return lineWidthCode_;
}

// Writes one definition per line, as in <OD:"a",Bitmap,"b","c",CP>, with the filter and CP left
// out when unset. These are the only writes that go to the definition file; emitObject writes the
// matching object to the flat file.
bool FlatFileWriter::emitObjectDefinition(const ObjectRecord& object) {
    ByteSink* file = objectDefinitionFile_;
    return put(file, "<OD:\"") && put(file, object.name) &&
           put(file, object.type == 2 ? "\",Metafile,\"" : "\",Bitmap,\"") &&
           put(file, object.file) && put(file, "\"") &&
           (object.filter.empty() ||
            (put(file, ",\"") && put(file, object.filter) && put(file, "\""))) &&
           (object.copy == 0 || put(file, ",CP")) && put(file, ">\r\n");
}

bool FlatFileWriter::emitObject(const ObjectRecord& object) {
    if (!(putFlat("<OB:\"") && putFlat(object.name) &&
          putFlat(object.type == 2 ? "\",Metafile" : "\",Bitmap"))) {
        return false;
    }
    if (object.border) {
        const BorderRecord& border = *object.border;
        NumericPiece piece;
        piece.text(",BR:");
        // One width serves all four sides, so the code repeats it: 42 twips in blue start
        // ",BR:0.02917,0.02917,0.02917,0.02917,0,0,255". Without a border the whole BR part is
        // absent.
        for (int side = 0; side < 4; ++side) {
            piece.inches(border.width).text(",");
        }
        piece.number(border.red).text(",").number(border.green).text(",").number(border.blue);
        if (!(putFlat(piece.bytes()) && putFlat(",0,0,0,0,0,0,0,DC"))) {
            return false;
        }
    }
    return putFlat(">");
}

// No record gives the bare "<FT>". Otherwise family comes before charset, as in "<FT:Courier,FX>".
bool FlatFileWriter::emitFont(const FontRecord* font) {
    if (!font) {
        return putFlat("<FT>");
    }
    return putFlat("<FT:") && putFlat(font->name) && putFlat(FamilyPiece(font->family)) &&
           putFlat(CharsetPiece(font->charset)) && putFlat(">");
}

bool FlatFileWriter::emitToggle(std::string_view name, const CodeArgument& argument) {
    uint32_t mode = NumberOf(argument).value_or(0);
    return putFlat("<") && putFlat(name) &&
           putFlat(mode == ToggleOn    ? "+>"
                   : mode == ToggleOff ? "->"
                                       : ">");
}

// The suffix must close whatever quote the prefix opens. An empty text still writes the code; only
// an argument of another type writes nothing.
bool FlatFileWriter::emitNamed(std::string_view prefix, const CodeArgument& argument,
                               std::string_view suffix) {
    const std::string_view* text = ArgumentAs<std::string_view>(argument);
    return !text || (putFlat(prefix) && putFlat(*text) && putFlat(suffix));
}

}  // namespace gtrx
