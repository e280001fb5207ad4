// The retrieval run as a document converter sees it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

    // Lets the user interface handle its pending messages; true once the
    // user has confirmed Cancel.
    virtual bool pumpStatusMessages() = 0;
};

}  // namespace gtrx
