// Reading one flat-file code: "<" (or "</"), a name of two capital letters,
// and its argument up to ">".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "flatfile/flat_file_model.h"

namespace gtrx {

// A code cut out of the file. argument is what stands between the name and
// the closing ">" (":Jump,\"00012#\"", "+", ",3:Title", or empty).
struct CodeText {
    bool closing = false;  // "</NT>", "</FD:...>", "</CM>"
    std::string_view name;
    std::string_view argument;
};

// What a code means to the reader.
struct ParsedCode {
    enum class What {
        Element,           // element, with text to store for it
        Character,         // CH: character (a code point) joins the text
        RecordBreak,       // RD: level and text (the level name)
        DefinitionFile,    // DI: text is the path
        ObjectDefinition,  // OD: definition
        CommentStart,      // CM: a comment runs to the next "</CM>"
        CommentEnd,        // /CM
    };
    What what = What::Element;
    FlatElement element;
    std::string_view text;
    ObjectBorder border;  // of an Object element
    uint32_t level = 0;
    char32_t character = 0;
    ObjectDefinition definition;
};

// Whether name is one of the codes of the format.
bool IsKnownCodeName(std::string_view name);

// The meaning of code; nothing when its name is unknown or its argument is
// not what the code takes. Views in the result point into code's argument.
std::optional<ParsedCode> ParseCode(const CodeText& code);

}  // namespace gtrx
