// The retrieval run as a document converter sees it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "flatfile/image_objects.h"
#include "foundation/file.h"

namespace gtrx {

// What a converter asks of the run it converts for. The run owns the
// retrieval list; the converter only learns numbers from it.
class ConversionRun {
  public:
    struct Link {
        uint32_t number = 0;  // UrlId of the listed document; 0 when none
        std::string urlText;  // the absolute URL; empty when the reference is invalid
    };

    virtual ~ConversionRun() = default;

    // Resolves reference (without fragment), found in the document whose
    // absolute URL is base, as a link at level. With follow, a link within
    // the run's bounds joins the retrieval list; without, only documents
    // already listed have a number. Never raises for a bad reference.
    virtual Link resolveLink(uint8_t level, std::string_view reference, std::string_view base,
                             bool follow) = 0;

    // The absolute URL of reference (without fragment) found in the document
    // whose absolute URL is base, as resolveLink makes it; empty when the
    // reference is invalid. Lists nothing.
    virtual std::string absoluteUrl(std::string_view reference, std::string_view base) = 0;

    // Lets the user interface handle its pending messages; true once the
    // user has confirmed Cancel.
    virtual bool pumpStatusMessages() = 0;

    // Makes sure the inline image reference (without fragment), found at level
    // in the document whose absolute URL is base, has a copy beside the flat
    // file. Its path, and its size when the copy was made now (0 for one
    // made before); none, the reason logged, when there is no copy. Outside
    // a run no image is retrieved.
    virtual std::optional<CopiedFile> retrieveInlineImage(uint8_t /*level*/,
                                                          std::string_view /*reference*/,
                                                          std::string_view /*base*/) {
        return std::nullopt;
    }

    // A new file for an image beside the flat file, whose directory is
    // directory; null when none can be made. A run's output stages it with
    // the flat file; outside a run it is made in place.
    virtual std::unique_ptr<NewImageFile> createImageFile(const std::string& directory) {
        return CreateImageFile(directory);
    }

    // Logs that the image at url could not be placed beside the flat file.
    virtual void reportImageError(std::string_view /*url*/) {}
};

}  // namespace gtrx
