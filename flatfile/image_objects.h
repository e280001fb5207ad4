// Image files placed beside the flat file, and how their objects are drawn.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "flatfile/flat_file_writer.h"

namespace gtrx {

// The import filter named in the definitions of JPEG images. Never loaded.
inline constexpr char kJpegFilter[] = "HSIIJPG.DLL";

// The directory part of the destination path, with its trailing "/"; empty
// when the path has none (the current directory).
std::string DestinationDirectory(const std::string& destination);

// Reserves a new image file name "_P" + six random digits + ".IMG" in
// directory (empty: the current directory): a file of that name is created
// exclusively and removed again, so only the name stays taken. Empty when no
// name could be reserved (say, the directory cannot be written).
std::string ReserveImageFileName(const std::string& directory);

// kJpegFilter when text contains ".JP" in any case (".jpg", ".jpeg"), else
// empty.
std::string_view ImageFilterFor(std::string_view text);

// The border drawn round an inline image: blue and 42 twips inside a link,
// else black and 21 twips per unit of the tag's BORDER (none for 0).
BorderRecord ImageBorder(bool insideLink, int32_t borderAttribute);

}  // namespace gtrx
