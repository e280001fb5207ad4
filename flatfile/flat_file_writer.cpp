#include "flatfile/flat_file_writer.h"

#include <algorithm>
#include <cstdio>

namespace gtrx {
namespace {

double Inches(int16_t twips) {
    return twips / 1440.0;
}

template <typename T>
const T* ArgumentAs(const CodeArgument& argument) {
    return std::get_if<T>(&argument);
}

std::optional<uint32_t> NumberOf(const CodeArgument& argument) {
    if (const long* number = ArgumentAs<long>(argument)) {
        return static_cast<uint32_t>(*number);
    }
    return std::nullopt;
}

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
            return number == 0 || putFormatted("<CH:%u>", number);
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
            return !indent || (putFlat("<IN:") &&
                               putFormatted("%.5f,%.5f,%.5f>", Inches(indent->left),
                                            Inches(indent->right), Inches(indent->firstLine)));
        }
        case FlatFileCode::IT:
            return emitToggle("IT", argument);
        case FlatFileCode::JD:
            return emitNamed("<JD:\"", argument, "\">");
        case FlatFileCode::JL:
            return emitNamed("<JL:Jump,\"", argument, "\">");
        case FlatFileCode::JU: {
            uint32_t mode = NumberOf(argument).value_or(0);
            static constexpr std::string_view kModes[] = {"", ":CN", ":RT", ":FL"};
            return mode > 3 || (putFlat("<JU") && putFlat(kModes[mode]) && putFlat(">"));
        }
        case FlatFileCode::LW: {
            auto width = static_cast<int16_t>(NumberOf(argument).value_or(0));
            return putFlat("<LW") &&
                   (width == 0 ? putFlat(">") : putFormatted(":%.5f>", Inches(width)));
        }
        case FlatFileCode::NT: {
            const NoteRecord* note = ArgumentAs<NoteRecord>(argument);
            if (!note) {
                return true;
            }
            if (note->mode == 1) {
                return putFlat("<NT:") &&
                       putFormatted("%.5f,%.5f>", Inches(note->width), Inches(note->height));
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
            return putFlat("<PT") && (size == 0 || putFormatted(":%u", size)) && putFlat(">");
        }
        case FlatFileCode::RD: {
            const RecordBreak* record = ArgumentAs<RecordBreak>(argument);
            if (!record) {
                return putFlat("<RD>");
            }
            return putFlat("<RD") && (record->level == 0 || putFormatted(",%u", record->level)) &&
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

bool FlatFileWriter::writeChar(unsigned char byte) {
    char c = static_cast<char>(byte);
    return putFlat(std::string_view(&c, 1));
}

bool FlatFileWriter::writeText(std::string_view text) {
    return putFlat(text);
}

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
        double width = Inches(border.width);
        if (!(putFormatted(",BR:%.5f,%.5f,%.5f,%.5f,%d,%d,%d", width, width, width, width,
                           border.red, border.green, border.blue) &&
              putFlat(",0,0,0,0,0,0,0,DC"))) {
            return false;
        }
    }
    return putFlat(">");
}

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

bool FlatFileWriter::emitNamed(std::string_view prefix, const CodeArgument& argument,
                               std::string_view suffix) {
    const std::string_view* text = ArgumentAs<std::string_view>(argument);
    return !text || (putFlat(prefix) && putFlat(*text) && putFlat(suffix));
}

bool FlatFileWriter::put(ByteSink* file, std::string_view bytes) {
    return bytes.empty() || (file && file->append(bytes));
}

template <typename... Args>
bool FlatFileWriter::putFormatted(const char* format, Args... values) {
    char buffer[1025];
    int length = std::snprintf(buffer, sizeof buffer, format, values...);
    if (length < 0) {
        return false;
    }
    return putFlat(std::string_view(buffer, std::min<size_t>(length, sizeof buffer - 1)));
}

}  // namespace gtrx
