#include "html/image_handler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "flatfile/image_objects.h"
#include "foundation/file.h"
#include "html/code_strings.h"
#include "html/tag_attributes.h"

namespace gtrx {
namespace {

constexpr char kPlaceholderName[] = "00000#DEFAULT.BMP";

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The last segment of a reference's path ("icons/home.png?v=2" is
// "home.png").
std::string_view FileName(std::string_view reference) {
    reference = reference.substr(0, reference.find_first_of("?#"));
    size_t slash = reference.rfind('/');
    return slash == std::string_view::npos ? reference : reference.substr(slash + 1);
}

}  // namespace

uint32_t ImageHandler::objectCopy() const {
    return out_.options().copyObjects ? 1 : 0;
}

// Image files are named in object definitions by their paths, written as
// code strings: a quote or a line break in the destination's or the
// program's folder cannot end or split the definition.

// An image stands in the text as an object, or failing that as its
// alternative text, written as document text so that its "<" and bytes
// beyond ASCII cannot break the flat file.
void ImageHandler::handle(TagFlag flag, std::string_view text) {
    if (flag != TagFlag::Start) {
        return;
    }
    ImageAttributes image = ReadImage(text);
    if (out_.options().inlineImages && placeRetrievedImage(image)) {
        return;
    }
    if (placePlaceholderImage(image)) {
        return;
    }
    writeInPlaceOf(image);
}

// An image that is not placed stands as its alternative text, in brackets
// to set it apart from the text around it. One without (an icon, say) that
// is all a link shows gives the link its title, else its file name.
void ImageHandler::writeInPlaceOf(const ImageAttributes& image) {
    std::string alternative = image.alternativeText.value_or("");
    if (!alternative.empty()) {
        // Some pages bracket it themselves ("[Note]").
        bool bracketed = alternative.starts_with('[') && alternative.ends_with(']');
        out_.writeDocumentHeader();
        out_.writeDocumentText(bracketed ? alternative : "[" + alternative + "]");
        out_.writeRaw("\r\n");
    } else if (out_.linkOpen() && !out_.linkHasContent()) {
        std::string title = image.title.value_or("");
        std::string source = image.source.value_or("");
        out_.oweLinkLabel(!title.empty() ? title : FileName(source));
    }
}

bool ImageHandler::placeRetrievedImage(const ImageAttributes& image) {
    std::string_view source = image.source ? std::string_view(*image.source) : "";
    std::string_view reference = source.substr(0, source.find('#'));
    if (reference.empty()) {
        return false;
    }
    const DocumentToConvert& document = out_.document();
    std::optional<CopiedFile> copy =
        run_.retrieveInlineImage(document.level, anchors_.againstBase(reference), document.url);
    if (!copy) {
        return false;
    }
    addImageBytes(copy->bytes);
    std::string name = JumpName(document.urlId, source);
    std::string file = CodeString(copy->path);
    ObjectRecord object{image.knownExtension,
                        objectCopy(),
                        name,
                        file,
                        ImageFilterFor(source),
                        ImageBorder(out_.linkOpen(), image.border)};
    out_.emit(FlatFileCode::OD, object);
    out_.emit(FlatFileCode::OB, object);
    return true;
}

bool ImageHandler::placePlaceholderImage(const ImageAttributes& image) {
    const std::string& path = out_.options().placeholderImage;
    if (!placeholderFound_) {
        placeholderFound_ = !path.empty() && IsRegularFile(path);
    }
    if (!*placeholderFound_) {
        return false;
    }
    std::string file = CodeString(path);
    ObjectRecord object{1,    objectCopy(),         kPlaceholderName,
                        file, ImageFilterFor(path), ImageBorder(out_.linkOpen(), image.border)};
    out_.emit(FlatFileCode::OD, object);
    out_.emit(FlatFileCode::OB, object);
    return true;
}

// The retrieved file moves beside the flat file; a file URL's file is the
// user's own and is copied, never removed.
void ImageHandler::placeImageDocument(const std::string& path, uint64_t size,
                                      std::string_view extension, uint32_t type) {
    out_.writeDocumentHeader();
    addImageBytes(size);
    const DocumentToConvert& document = out_.document();
    std::unique_ptr<NewImageFile> image = run_.createImageFile(out_.options().imageDirectory);
    std::optional<CopiedFile> placed =
        image ? PlaceImageFile(path, std::move(image)) : std::nullopt;
    if (!placed) {
        run_.reportImageError(document.url);
        return;
    }
    if (document.fileIsRetrieved) {
        unlink(path.c_str());
    }
    std::string name = JumpName(document.urlId, extension);
    std::string_view filter = extension == "JPG" ? kJpegFilter : "";
    std::string file = CodeString(placed->path);
    ObjectRecord object{type, objectCopy(), name, file, filter, std::nullopt};
    out_.emit(FlatFileCode::OD, object);
    out_.emit(FlatFileCode::OB, object);
    out_.recordBreak("");
}

void ImageHandler::addImageBytes(uint64_t bytes) {
    imageBytes_ =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t{imageBytes_} + bytes, UINT32_MAX));
}

}  // namespace gtrx
