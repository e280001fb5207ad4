#include "html/entity_handler.h"

#include "html/character_reference.h"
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

// Numbers, and control characters, become character codes of their
// Windows-1252 bytes ("&#65;" is "<CH:65>"); other ASCII characters are
// written as text.
void WriteReferencedCharacter(DocumentWriter& out, uint32_t cp, bool numeric) {
    if (!numeric && cp >= 0x20 && cp < 0x7F) {
        char c = static_cast<char>(cp);
        out.writeDocumentText(std::string_view(&c, 1));
    } else if (cp < 0x80) {
        out.emit(FlatFileCode::CH, cp);
    } else {
        out.writeCharacter(cp);
    }
}

// The bytes of the markup character or sign that name (what follows the "&"
// and any "#") begins with; empty when it begins with none of them.
std::string_view WrittenBytes(std::string_view name) {
    for (const WrittenReference& written : kWrittenReferences) {
        bool matches =
            written.name == "reg;" ? name == written.name : name.starts_with(written.name);
        if (matches) {
            return written.bytes;
        }
    }
    return {};
}

}  // namespace

// A character written for a reference is the document's text, as one in a
// text is: the document's header comes first. A reference that writes
// nothing writes neither header nor mark. The space owed before it is paid by
// the writing of its character.
void WriteCharacterReference(DocumentWriter& out, std::string_view text) {
    std::string_view reference = text.substr(1);
    std::string_view name = reference.starts_with("#") ? reference.substr(1) : reference;
    std::string_view bytes = WrittenBytes(name);
    std::optional<ReferencedCharacters> characters;
    if (bytes.empty() && !(characters = ReadCharacterReference(reference))) {
        return;
    }
    out.writeDocumentHeader();
    out.writeOwedMark(text, false);
    if (!characters) {
        out.writePlainText(bytes);
        return;
    }
    WriteReferencedCharacter(out, characters->first, characters->numeric);
    if (characters->second != 0) {
        WriteReferencedCharacter(out, characters->second, characters->numeric);
    }
}

}  // namespace gtrx
