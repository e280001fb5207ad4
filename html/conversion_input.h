// What a converter is given: one document, and the choices of the run that
// bear on its conversion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gtrx {

struct DocumentToConvert {
    std::string url;          // absolute
    std::string contentType;  // as the server named it; empty when none
    std::string fileName;     // what the document was retrieved as: the title of plain text
    uint32_t urlId = 0;       // its number in the retrieval list
    uint8_t level = 0;        // and its level there
    // The document: the retrieved file at path, else bytes (which must
    // outlive the converter).
    std::string path;
    std::string_view bytes;
    // Whether the retrieved file is the run's own, which an image document
    // moves beside the flat file; a file URL's file is the user's, copied.
    bool fileIsRetrieved = true;
};

struct ConversionOptions {
    std::string browser;      // program links to it for what the run does not retrieve; empty: none
    bool followLinks = true;  // links within the run's bounds join the retrieval list
    bool inlineImages = true;  // inline images are retrieved
    // The directory of the flat file, with its "/", where image files go.
    std::string imageDirectory;
    // The picture that stands for an inline image not retrieved, when that
    // file is there; empty: none.
    std::string placeholderImage;
    // Characters that Windows-1252 lacks as readable stand-ins (for readers
    // that know only Windows-1252) instead of as their Unicode numbers.
    bool asciiFallback = false;
    // Whether objects are marked to be copied into the infobase (once the
    // flat file's header is complete).
    bool copyObjects = true;
};

}  // namespace gtrx
