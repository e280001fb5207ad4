/*
 * Walks the document's tokens once and collects a URL for each image start tag whose source
 * resolves. The base is picked up during the same walk, so a BASE tag affects only the images
 * after it. All state is local to the call, and an Error ends the walk but keeps the URLs gathered
 * so far.
 */
#include "output/inline_image_scan.h"

#include "engine/url_resolution.h"
#include "foundation/error.h"
#include "foundation/file.h"
#include "html/document_source.h"
#include "html/html_tokenizer.h"
#include "html/tag_attributes.h"
#include "html/text_util.h"

namespace gtrx {
namespace {

// reference against base, as the converter's links and images go: as
// written when it does not resolve.
std::string Against(std::string_view reference, const std::string& base) {
    std::string absolute = ResolvedUrlText(reference, base);
    return absolute.empty() ? std::string(reference) : absolute;
}

}  // namespace

std::vector<std::string> InlineImageUrls(const std::string& file, const std::string& url) {
    std::vector<std::string> urls;
    try {
        File input;
        input.open(file, File::Mode::Read);
        FileSource source(input);
        HtmlTokenizer tokenizer(source);
        std::string base;
        for (bool more = tokenizer.start(); more && tokenizer.next();) {
            const HtmlToken& token = tokenizer.current();
            if (token.endFlag != TagFlag::Start) {
                continue;
            }
            // A BASE whose HREF is missing or does not resolve leaves base empty, so a later one
            // can still set it.
            if (token.kind == ElementKind::Base && base.empty()) {
                if (std::optional<std::string> href = AttributeValue("HREF", tokenizer.text())) {
                    std::string_view reference = TrimmedAsciiSpace(*href);
                    base = ResolvedUrlText(reference.substr(0, reference.find('#')), url);
                }
            } else if (token.group == ElementGroup::Image) {
                std::string source = ReadImage(tokenizer.text()).source.value_or("");
                // Without a "#", find gives npos and substr keeps the whole text; "a.gif#x"
                // becomes "a.gif", and "#x" becomes empty and is skipped.
                std::string_view reference = std::string_view(source).substr(0, source.find('#'));
                if (reference.empty()) {
                    continue;
                }
                // When the base cannot resolve the reference, Against returns it unchanged, so the
                // document's own URL gets a try.
                std::string image = ResolvedUrlText(
                    base.empty() ? std::string(reference) : Against(reference, base), url);
                if (!image.empty()) {
                    urls.push_back(std::move(image));
                }
            }
        }
    } catch (const Error&) {
        // What was read counts; the conversion meets the same trouble.
    }
    // An image used twice is listed twice.
    return urls;
}

}  // namespace gtrx
