// What a retrieved document holds, from its content type or its first bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
};

// The kind a content type names, or none when it is not one of the known
// types. The type is compared ignoring case, without its parameters:
// "text/html; charset=utf-8" is Html.
std::optional<ContentKind> ContentKindOfType(std::string_view contentType);

// Looks at the first 512 bytes of the file at path: Gif, Jpeg or Tiff when
// they begin with that format's signature; else (decoded first when a
// UTF-16 byte-order mark starts them) NonText when they hold a NUL byte or
// more than one control character in twenty (bytes above 127 are text in
// some character set); Html when "<H", "<TITLE" or "<BODY" (in any case)
// begins before the last six bytes; PostScript when more than three bytes
// begin "%!"; else PlainText. Unreadable when the file cannot be opened or
// read.
ContentKind SniffContentKind(const std::string& path);

}  // namespace gtrx
