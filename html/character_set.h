// Which character set a retrieved document is written in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "html/document_source.h"

namespace gtrx {

enum class Encoding {
    Utf8,
    Utf16LittleEndian,
    Utf16BigEndian,
    // ISO-8859-1 and US-ASCII are read as Windows-1252 too, as browsers do:
    // the bytes 0x80 to 0x9F of such documents are meant as that code page's.
    Windows1252,
    Other,  // any other character set the system's iconv knows
};

struct Charset {
    Encoding encoding = Encoding::Utf8;
    std::string name;  // for Other: iconv's name of it

    bool operator==(const Charset&) const = default;
};

// The character set a label names ("utf-8", "ISO-8859-1", "latin1",
// "Shift_JIS"), compared ignoring case and surrounding white space; none when
// the label names none that can be decoded.
std::optional<Charset> CharsetOfLabel(std::string_view label);

// The character set of a Content-Type value's "charset" parameter.
std::optional<Charset> CharsetOfContentType(std::string_view contentType);

// The character set of the byte-order mark that starts bytes, if one does;
// *length receives the mark's length.
std::optional<Charset> CharsetOfByteOrderMark(std::string_view bytes, size_t* length);

// The character set that the first bytes of an HTML document declare in a
// "<meta charset=...>" or in a "<meta http-equiv=Content-Type content=...>",
// outside comments. A declaration of UTF-16 means UTF-8: a document whose
// declaration could be read is no UTF-16.
std::optional<Charset> DeclaredCharset(std::string_view head);

// How much of a document's start DeclaredCharset is given.
constexpr size_t kDeclarationScanLength = 1024;

// The character set of the document in source, read from its start: its
// byte-order mark's, else contentType's, else (for HTML) its own
// declaration's, else UTF-8 when every byte of it is valid UTF-8, else
// Windows-1252. Read errors count as the end of the document. The source is
// left at its start again (raises FileOperation when that fails).
Charset DocumentCharset(DocumentSource& source, std::string_view contentType, bool html);

}  // namespace gtrx
