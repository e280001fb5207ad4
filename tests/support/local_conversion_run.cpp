/*
 * Numbers documents in listing order and turns links into a number and an absolute URL, using a
 * vector for the order and a map for lookup that grow together.
 */
#include "tests/support/local_conversion_run.h"

#include <utility>

#include "engine/url_resolution.h"

namespace gtrx {

uint32_t LocalConversionRun::list(std::string_view urlText) {
    // The first URL gets 0 + 1 = 1. For a known URL try_emplace keeps the stored number.
    auto [place, added] =
        numbers_.try_emplace(std::string(urlText), static_cast<uint32_t>(listed_.size() + 1));
    if (added) {
        listed_.emplace_back(urlText);
    }
    return place->second;
}

ConversionRun::Link LocalConversionRun::resolveLink(uint8_t /*level*/, std::string_view reference,
                                                    std::string_view base, bool follow) {
    std::string urlText = absoluteUrl(reference, base);
    if (urlText.empty()) {
        return {};
    }
    auto found = numbers_.find(urlText);
    // An unlisted link that is not followed gets number 0 but keeps its URL.
    uint32_t number = found != numbers_.end() ? found->second : follow ? list(urlText) : 0;
    return {number, std::move(urlText)};
}

std::string LocalConversionRun::absoluteUrl(std::string_view reference, std::string_view base) {
    return ResolvedUrlText(reference, base);
}

}  // namespace gtrx
