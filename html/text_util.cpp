/*
 * Tries a prefix match that ignores ASCII case at each start where the whole needle still fits.
 */
#include "html/text_util.h"

namespace gtrx {

size_t FindIgnoringCase(std::string_view text, std::string_view needle, size_t from) {
    for (size_t at = from; at + needle.size() <= text.size(); ++at) {
        if (StartsWithIgnoringCase(text.substr(at), needle)) {
            return at;
        }
    }
    return std::string_view::npos;
}

}  // namespace gtrx
