// HtmlConverter's handler of character references ("&eacute;", "&#233;",
// "&#x2014;").
#include "html/character_reference.h"
#include "html/html_converter.h"
#include "html/text_util.h"
#include "html/windows_1252.h"

namespace gtrx {
namespace {

// The markup characters and two signs, written as bytes.
struct WrittenReference {
    std::string_view name;
    std::string_view bytes;
};

constexpr WrittenReference kWrittenReferences[] = {
    {"lt;", "<<"},   {"gt;", ">"},     {"amp;", "&"},
    {"quot;", "\""}, {"reg;", "\xAE"}, {"copy;", "\xA9"},
};

}  // namespace

// Names are case-sensitive and must end with their ";"; a reference that
// matches nothing, or the number 0, writes nothing.
void HtmlConverter::handleEntity(std::string_view text) {
    if (spacePending_) {
        writer_.writeText(" ");
        spacePending_ = false;
    }
    std::string_view reference = text.substr(1);
    std::string_view name = reference.starts_with("#") ? reference.substr(1) : reference;
    for (const WrittenReference& written : kWrittenReferences) {
        bool matches =
            written.name == "reg;" ? name == written.name : name.starts_with(written.name);
        if (matches) {
            writer_.writeText(written.bytes);
            return;
        }
    }
    std::optional<ReferencedCharacters> characters = ReadCharacterReference(reference);
    if (!characters) {
        return;
    }
    writeReferencedCharacter(characters->first, characters->numeric);
    if (characters->second != 0) {
        writeReferencedCharacter(characters->second, characters->numeric);
    }
}

// Numbers, and control characters, become character codes of their
// Windows-1252 bytes ("&#65;" is "<CH:65>"); other ASCII characters are
// written as text.
void HtmlConverter::writeReferencedCharacter(uint32_t cp, bool numeric) {
    if (!numeric && cp >= 0x20 && cp < 0x7F) {
        char c = static_cast<char>(cp);
        writeDocumentText(std::string_view(&c, 1));
    } else if (cp < 0x80) {
        emit(FlatFileCode::CH, cp);
    } else {
        writeCharacter(cp);
    }
}

}  // namespace gtrx
