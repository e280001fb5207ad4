/*
 * Scans the flat file once from left to right, stepping over text and doubled "<" and taking each
 * code as a whole. Two flags carry the open note and the open link from one code to the next. The
 * first fault ends the scan with the offset of its "<"; faults seen only at the end have no
 * offset.
 */
#include "tests/html/flat_file_syntax.h"

namespace gtrx::test {
namespace {

bool IsCapital(char c) {
    return c >= 'A' && c <= 'Z';
}

std::string At(size_t offset, const std::string& what) {
    return what + " at byte " + std::to_string(offset);
}

}  // namespace

std::string FlatFileSyntaxError(std::string_view flat) {
    bool inNote = false;
    bool inLink = false;
    size_t i = 0;
    while (i < flat.size()) {
        if (flat[i] != '<') {
            ++i;
            continue;
        }
        // This must come before the code is read: in "<<BD>" the pair is text, and so is the "BD>"
        // after it.
        if (i + 1 < flat.size() && flat[i + 1] == '<') {
            i += 2;
            continue;
        }
        size_t start = i;
        size_t name = i + 1;
        bool closing = name < flat.size() && flat[name] == '/';
        if (closing) {
            ++name;
        }
        // The length test comes first so that both letters can be read within bounds.
        if (name + 1 >= flat.size() || !IsCapital(flat[name]) || !IsCapital(flat[name + 1])) {
            return At(start, "single \"<\" in text");
        }
        std::string_view code = flat.substr(name, 2);
        size_t k = name + 2;
        for (; k < flat.size() && flat[k] != '>'; ++k) {
            if (flat[k] == '<') {
                return At(start, "code not closed before the next \"<\"");
            }
            if (flat[k] == '"') {
                // Jumping to the closing quote keeps a ">" or "<" inside the string from counting,
                // as in <JD:"x>y">.
                k = flat.find('"', k + 1);
                if (k == std::string_view::npos) {
                    return At(start, "string not closed in code");
                }
            }
        }
        if (k >= flat.size()) {
            return At(start, "code not closed");
        }
        if (inLink && (code == "NT" || code == "JD" || code == "JL" || code == "PL")) {
            return At(start, std::string(code) + " inside a link");
        }
        if (code == "NT") {
            // One comparison catches both faults: a close with no note open, and an open while one
            // is.
            if (closing != inNote) {
                return At(start, closing ? "note closed that is not open" : "note inside a note");
            }
            inNote = !closing;
        } else if (code == "JL" || code == "PL") {
            // No test for an open link is needed, since the check above has already refused one.
            inLink = true;
        } else if (code == "EL") {
            if (!inLink) {
                return At(start, "link closed that is not open");
            }
            inLink = false;
        }
        i = k + 1;
    }
    if (inNote) {
        return "note not closed at the end";
    }
    return inLink ? "link not closed at the end" : "";
}

}  // namespace gtrx::test
