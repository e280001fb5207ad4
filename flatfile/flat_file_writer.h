// Writes Varox flat-file codes and document text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "flatfile/byte_sink.h"

namespace gtrx {

// One member per code the program writes. OD goes to the object definition
// file, every other kind to the flat file.
enum class FlatFileCode : uint32_t {
    OD,
    BD,
    CH,
    CM,
    CR,
    EL,
    FD,
    FT,
    HR,
    IN,
    IT,
    JD,
    JL,
    JU,
    LW,
    NT,
    OB,
    PL,
    PS,
    PT,
    RD,
    TB,
    UN,
};

// Arguments of BD, IT and UN; any other number writes the bare code.
enum ToggleMode : uint32_t { ToggleOn = 1, ToggleOff = 2 };

// Lengths are twips (1/1440 inch), written in inches.
struct BorderRecord {
    int16_t width = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// An image object (OB) and its definition (OD). An empty filter means none.
struct ObjectRecord {
    uint32_t type = 1;  // 2 metafile, anything else bitmap
    uint32_t copy = 0;  // non-zero adds ",CP" to the definition
    std::string_view name;
    std::string_view file;
    std::string_view filter;
    std::optional<BorderRecord> border;
};

// An empty name writes none.
struct FontRecord {
    std::string_view name;
    uint8_t family = 0;   // 1 SR, 2 SN, 3 FX, 4 SC, 5 DV
    uint8_t charset = 0;  // 2 PC, 3 SY
};

struct IndentRecord {
    int16_t left = 0;
    int16_t firstLine = 0;
    int16_t right = 0;

    bool operator==(const IndentRecord&) const = default;
};

struct NoteRecord {
    uint32_t mode = 0;  // 1 opens the note; 0 and 2 close it
    int16_t width = 0;
    int16_t height = 0;
};

struct FieldRecord {
    uint32_t mode = 0;  // 1 opens the field; anything else closes it
    std::string_view name;
};

// Level 0 and an empty name write none.
struct RecordBreak {
    uint32_t level = 0;
    std::string_view name;
};

// What a code is written with. An alternative that does not suit the kind
// counts as no argument. Numbers are read as the kind needs them: u32 for CH,
// CM, JU, PT and the toggles, i16 twips for LW.
using CodeArgument = std::variant<std::monostate, long, std::string_view, ObjectRecord, FontRecord,
                                  IndentRecord, NoteRecord, FieldRecord, RecordBreak>;

// Appends codes and text to a flat file and object definitions to the object
// definition file. The writer does not own the files, which must outlive it;
// either may be null, which makes every write to it fail. Codes are written
// in pieces; a failed piece ends the operation, which reports it by its result
// only, so the file may then end in a partial code. The writer stays usable
// after a failure.
class FlatFileWriter {
  public:
    FlatFileWriter(ByteSink* objectDefinitionFile, ByteSink* flatFile)
        : objectDefinitionFile_(objectDefinitionFile), flatFile_(flatFile) {}

    // Writes the code of kind with its argument. True when every byte was
    // written; also true when the code writes nothing (an unknown kind, or a
    // kind that needs an argument and got none).
    bool emit(FlatFileCode kind, const CodeArgument& argument = {});

    // Writes bytes to the flat file unchanged: document text must already
    // have every "<" doubled.
    bool writeChar(unsigned char byte) {
        char c = static_cast<char>(byte);
        return putFlat(std::string_view(&c, 1));
    }
    bool writeText(std::string_view text) { return putFlat(text); }

  private:
    std::string_view indentCode(const IndentRecord& indent);
    std::string_view lineWidthCode(int16_t width);
    bool emitObjectDefinition(const ObjectRecord& object);
    bool emitObject(const ObjectRecord& object);
    bool emitFont(const FontRecord* font);
    bool emitToggle(std::string_view name, const CodeArgument& argument);
    bool emitNamed(std::string_view prefix, const CodeArgument& argument, std::string_view suffix);
    bool put(ByteSink* file, std::string_view bytes) {
        return bytes.empty() || (file && file->append(bytes));
    }
    bool putFlat(std::string_view bytes) { return put(flatFile_, bytes); }

    ByteSink* objectDefinitionFile_;
    ByteSink* flatFile_;
    IndentRecord indent_;
    std::string indentCode_;  // of indent_; empty before the first
    int16_t lineWidth_ = 0;
    std::string lineWidthCode_;  // of lineWidth_; empty before the first
};

}  // namespace gtrx
