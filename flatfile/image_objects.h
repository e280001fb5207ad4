// Image files placed beside the flat file, and how their objects are drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "flatfile/flat_file_writer.h"
#include "foundation/file.h"

namespace gtrx {

// The import filter named in the definitions of JPEG images. Never loaded.
inline constexpr char kJpegFilter[] = "HSIIJPG.DLL";

// The directory part of the destination path, with its trailing "/"; empty
// when the path has none (the current directory).
std::string DestinationDirectory(const std::string& destination);

// A new image file beside the flat file, named "_P" + six random digits +
// ".IMG", open for writing. Its name was free and is taken for it alone, and
// it is written only through file(), so nothing another user puts in its
// place in a shared directory is written to. Unless kept, the file is
// removed when the object goes.
class NewImageFile {
  public:
    virtual ~NewImageFile() = default;

    // The name object definitions give the image.
    virtual const std::string& path() const = 0;
    virtual File& file() = 0;
    // The image is complete: the file is closed and stays.
    virtual void keep() = 0;
};

// Closes a file that was written; a failure counts as a failed write
// (FileWrite naming path), as the file may not be whole.
void CloseWritten(File& file, const std::string& path);

// A new image file in directory (empty: the current directory), created
// there at once; null when none can be created (say, the directory cannot
// be written).
std::unique_ptr<NewImageFile> CreateImageFile(const std::string& directory);

// A random name of the form NewImageFile's names take.
std::string RandomImageFileName();

// Copies the file at source into image and keeps it; its path and size, or
// none (image then removed) when source cannot be read. Raises FileWrite
// (see CopyFileBytes).
std::optional<CopiedFile> PlaceImageFile(const std::string& source,
                                         std::unique_ptr<NewImageFile> image);

// kJpegFilter when text contains ".JP" in any case (".jpg", ".jpeg"), else
// empty.
std::string_view ImageFilterFor(std::string_view text);

// The border drawn round an inline image: blue and 42 twips inside a link,
// else black and 21 twips per unit of the tag's BORDER (none for 0).
BorderRecord ImageBorder(bool insideLink, int32_t borderAttribute);

}  // namespace gtrx
