// HtmlConverter's images: inline images of HTML documents and documents
// that are images themselves, both placed as objects beside the flat file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "flatfile/image_objects.h"
#include "foundation/field_text.h"
#include "foundation/file.h"
#include "html/html_converter.h"
#include "html/tag_attributes.h"

namespace gtrx {
namespace {

constexpr char kPlaceholderName[] = "00000#DEFAULT.BMP";

// The picture that stands for an inline image not retrieved, when the
// program has one.
const std::string& PlaceholderPath() {
    static const std::string path = ProgramFile("DEFAULT.BMP");
    return path;
}

bool IsRegularFile(const std::string& path, uint64_t* size = nullptr) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    if (size) {
        *size = static_cast<uint64_t>(info.st_size);
    }
    return true;
}

}  // namespace

// An image stands in the text as an object, or failing that as its
// alternative text, written as document text so that its "<" and bytes
// beyond ASCII cannot break the flat file.
void HtmlConverter::handleImage(TagFlag flag, std::string_view text) {
    if (flag != TagFlag::Start) {
        return;
    }
    ImageAttributes image = ReadImage(text);
    if (settings_.get_inline_images == 1 && placeRetrievedImage(image)) {
        return;
    }
    if (placePlaceholderImage(image)) {
        return;
    }
    writeDocumentText(image.alternativeText.value_or(""));
    writer_.writeText("\r\n");
}

bool HtmlConverter::placeRetrievedImage(const ImageAttributes& image) {
    std::string_view source = image.source ? std::string_view(*image.source) : "";
    std::string_view reference = source.substr(0, source.find('#'));
    if (reference.empty()) {
        return false;
    }
    std::string path;
    bool foundBefore = false;
    if (!run_.retrieveInlineImage(level_, againstBase(reference), url_, destinationDirectory_,
                                  &foundBefore, path)) {
        return false;
    }
    uint64_t size = 0;
    if (!foundBefore && IsRegularFile(path, &size)) {
        addImageBytes(size);
    }
    std::string name = JumpName(urlId_, source);
    ObjectRecord object{image.knownExtension,
                        objectCopy_,
                        name,
                        path,
                        ImageFilterFor(source),
                        ImageBorder(anchorState_ == AnchorState::Link, image.border)};
    emit(FlatFileCode::OD, object);
    emit(FlatFileCode::OB, object);
    return true;
}

bool HtmlConverter::placePlaceholderImage(const ImageAttributes& image) {
    const std::string& path = PlaceholderPath();
    if (!placeholderFound_) {
        placeholderFound_ = IsRegularFile(path);
    }
    if (!*placeholderFound_) {
        return false;
    }
    ObjectRecord object{
        1,    objectCopy_,          kPlaceholderName,
        path, ImageFilterFor(path), ImageBorder(anchorState_ == AnchorState::Link, image.border)};
    emit(FlatFileCode::OD, object);
    emit(FlatFileCode::OB, object);
    return true;
}

// The retrieved file moves beside the flat file; a file URL's file is the
// user's own and is copied, never removed.
void HtmlConverter::convertImageDocument(std::string_view extension, uint32_t type) {
    if (!input_.isOpen()) {
        return;
    }
    writeDocumentHeader();
    addImageBytes(input_.size());
    input_.close();
    std::string retrieved(FieldText(fetch_.resultFile));
    std::string path = ReserveImageFileName(destinationDirectory_);
    if (path.empty() || !CopyFileBytes(retrieved, path)) {
        if (!path.empty()) {
            unlink(path.c_str());
        }
        run_.reportImageError(url_);
        return;
    }
    if (fetch_.callerFlag == 0) {
        unlink(retrieved.c_str());
    }
    std::string name = JumpName(urlId_, extension);
    std::string_view filter = extension == "JPG" ? kJpegFilter : "";
    ObjectRecord object{type, objectCopy_, name, path, filter, std::nullopt};
    emit(FlatFileCode::OD, object);
    emit(FlatFileCode::OB, object);
    recordBreak("");
}

void HtmlConverter::addImageBytes(uint64_t bytes) {
    imageBytes_ =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t{imageBytes_} + bytes, UINT32_MAX));
}

}  // namespace gtrx
