#include "flatfile/run_conversion.h"

#include <memory>

#include "engine/list_building.h"
#include "engine/retrieval_run.h"
#include "engine/url_resolution.h"
#include "foundation/error.h"

namespace gtrx {

// An error while resolving or listing makes the link one the run does not
// retrieve; the list's gate has logged why when it refused.
ConversionRun::Link RunConversion::resolveLink(uint8_t level, std::string_view reference,
                                               std::string_view base, bool follow) {
    auto entry = std::make_unique<UrlEntry>();
    try {
        ResolveUrl(*entry, level, reference, base);
    } catch (const Error&) {
        return {};
    }
    Link link{0, entry->urlText};
    try {
        if (follow) {
            UrlId number = 0;
            AddUrl(run_, &number, entry);
            link.number = number;
        } else {
            link.number = FindUrlNumber(run_, *entry);
        }
    } catch (const Error&) {
        link.number = 0;
    }
    return link;
}

bool RunConversion::pumpStatusMessages() {
    return run_.frontEnd.PumpStatusMessages();
}

}  // namespace gtrx
