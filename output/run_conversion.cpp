#include "output/run_conversion.h"

#include <memory>

#include "engine/fetch_ahead.h"
#include "engine/inline_images.h"
#include "engine/list_building.h"
#include "engine/refusal_log.h"
#include "engine/retrieval_run.h"
#include "engine/run_messages.h"
#include "engine/url_resolution.h"
#include "flatfile/image_objects.h"
#include "foundation/error.h"

namespace gtrx {
namespace {

// A base that does not parse counts as not local, so mayReach then refuses file targets instead of
// letting them through.
bool IsLocalFileDocument(std::string_view url) {
    UrlEntry document;
    try {
        ParseUrl(document, 0, url);
    } catch (const Error&) {
        return false;
    }
    return document.schemeKind == SchemeFile;
}

}  // namespace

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
    // The text is copied before AddUrl is handed the owning pointer, so the link needs nothing
    // from entry afterwards. From here on, a refused or failed link still carries its absolute
    // URL, with number 0.
    Link link{0, entry->urlText};
    try {
        if (!mayReach(base, *entry, follow)) {
            return link;
        }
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

std::string RunConversion::absoluteUrl(std::string_view reference, std::string_view base) {
    return ResolvedUrlText(reference, base);
}

// Called for every token: the clock is read at every kCallsPerClockRead-th
// call only, as reading it cost more than the rest of a call (a virtual
// machine's clock).
bool RunConversion::pumpStatusMessages() {
    if (++calls_ % kCallsPerClockRead != 0) {
        return run_.frontEnd.CancelRequested() || outputFailed_();
    }
    auto now = std::chrono::steady_clock::now();
    if (now - lastPump_ < kPumpInterval) {
        return run_.frontEnd.CancelRequested() || outputFailed_();
    }
    lastPump_ = now;
    LookAhead(run_);  // the document's new links may be fetched meanwhile
    return run_.frontEnd.PumpStatusMessages() || outputFailed_();
}

// A reference that is no URL costs the image, not the rest of the document.
std::optional<CopiedFile> RunConversion::retrieveInlineImage(uint8_t level,
                                                             std::string_view reference,
                                                             std::string_view base) {
    if (outputFailed_()) {
        return std::nullopt;
    }
    UrlEntry entry;
    try {
        ResolveUrl(entry, level, reference, base);
    } catch (const Error& error) {
        if (error.kind() != ErrorKind::InvalidUrl) {
            throw;
        }
        reportImageError(reference);
        return std::nullopt;
    }
    if (!mayReach(base, entry, true)) {
        return std::nullopt;
    }
    return RetrieveInlineImage(run_, entry,
                               [this](const std::string& source) -> std::optional<CopiedFile> {
                                   std::unique_ptr<NewImageFile> image = createImage_();
                                   if (!image) {
                                       return std::nullopt;
                                   }
                                   return PlaceImageFile(source, std::move(image));
                               });
}

std::unique_ptr<NewImageFile> RunConversion::createImageFile(const std::string&) {
    return createImage_();
}

// Counted with the document's refusals: a page of a million broken images
// logs a hundred.
void RunConversion::reportImageError(std::string_view url) {
    ReportRefusal(run_, IdImageUrlError, url);
}

bool RunConversion::mayReach(std::string_view base, const UrlEntry& target, bool log) {
    // Only a file target from a base that is not a local file is refused: an http page naming a
    // file image gets false, a local page naming the same image gets true.
    if (target.schemeKind != SchemeFile || IsLocalFileDocument(base)) {
        return true;
    }
    if (log) {
        ReportRefusal(run_, IdOutOfBounds, target.urlText);
    }
    return false;
}

}  // namespace gtrx
