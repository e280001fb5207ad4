// Images of a document: inline images of HTML, and documents that are
// images themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "html/anchor_handler.h"
#include "html/conversion_run.h"
#include "html/document_writer.h"
#include "html/html_token.h"

namespace gtrx {

struct ImageAttributes;

// Places images as objects beside the flat file: an inline image retrieved
// through the run, else the placeholder picture of the options, else its
// alternative text in brackets. The writer, run and anchors (for the
// document's base) must outlive the handler.
class ImageHandler {
  public:
    ImageHandler(DocumentWriter& out, ConversionRun& run, const AnchorHandler& anchors)
        : out_(out), run_(run), anchors_(anchors) {}

    // An IMG tag.
    void handle(TagFlag flag, std::string_view text);
    // The document itself is the image at path (of size bytes), of the kind
    // that extension ("GIF", "TIF", "JPG") names, placed as an object of type.
    void placeImageDocument(const std::string& path, uint64_t size, std::string_view extension,
                            uint32_t type);
    // Bytes of the image files this document placed beside the flat file.
    uint32_t imageBytes() const { return imageBytes_; }

  private:
    bool placeRetrievedImage(const ImageAttributes& image);
    bool placePlaceholderImage(const ImageAttributes& image);
    void writeInPlaceOf(const ImageAttributes& image);
    void addImageBytes(uint64_t bytes);
    uint32_t objectCopy() const;  // the copy flag of the objects written

    DocumentWriter& out_;
    ConversionRun& run_;
    const AnchorHandler& anchors_;
    uint32_t imageBytes_ = 0;
    // Whether the placeholder image is there, looked up at the document's
    // first image that needs it.
    std::optional<bool> placeholderFound_;
};

}  // namespace gtrx
