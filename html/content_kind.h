// What a retrieved document holds, from its content type or its first bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "html/document_source.h"

namespace gtrx {

enum class ContentKind : uint32_t {
    Unreadable = 0,
    Html = 1,
    PlainText = 2,
    RichText = 3,
    Gif = 4,
    Tiff = 5,
    Jpeg = 6,
    Pcx = 7,
    Wav = 8,
    Mpeg = 9,
    Avi = 10,
    PostScript = 11,
    NonText = 13,
    Image = 14,          // an image the flat file cannot hold: PNG, SVG and the like
    Unconvertible = 15,  // neither text nor an image: named so by its type, or XML
};

// The kind a content type names, compared ignoring case and without its
// parameters ("text/html; charset=utf-8" is Html): one of the known types,
// Html for XHTML, Image for any other image type (SVG too), Unconvertible
// for any other type; none when the type is empty, and only the bytes can
// tell.
std::optional<ContentKind> ContentKindOfType(std::string_view contentType);

// Looks at the first 512 bytes of source, and goes back to its start, as
// browsers sniff a document that no type names: Gif, Jpeg or Tiff when they
// begin with that format's signature, Image for PNG's; else (decoded first
// when a UTF-16 byte-order mark starts them) NonText when they hold a NUL
// byte or more than one control character in twenty (bytes above 127 are
// text in some character set). Bytes that begin with markup are judged by
// what stands before the first element (white space, XML declarations,
// comments, doctypes) and by that element: Html for an HTML doctype, an
// "html" element or another element that only begins HTML ("head", "body",
// "title", "p", "div" and the like), Image for "svg", Unconvertible for
// other XML (an XML declaration or any other first element); Html when
// only comments stand there. Bytes that begin with text: PostScript when
// more than three bytes begin "%!", else PlainText. Unreadable when it
// cannot be read.
ContentKind SniffContentKind(DocumentSource& source);

}  // namespace gtrx
