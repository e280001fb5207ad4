#include "engine/url_resolution.h"

#include <algorithm>
#include <string>

#include "foundation/error.h"

namespace gtrx {
namespace {

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    return text;
}

[[noreturn]] void RaiseInvalid(UrlEntry& entry, std::string_view text) {
    entry.schemeKind = SchemeUnknown;
    entry.hostName.clear();
    entry.urlText.clear();
    throw Error(ErrorKind::InvalidUrl, 0, std::string(text));
}

// Control bytes have no place in a URL: a CR or LF in one would split the
// lines of the files and terminals it is written to.
bool HasControlByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

// ParseUrl without the hash. Only a base that a relative reference is
// resolved against goes without its urlText, which the result replaces.
enum class UrlText { Set, Skipped };
void ParseUrlText(UrlEntry& entry, uint8_t level, std::string_view text,
                  UrlText urlText = UrlText::Set) {
    text = SkipBlanks(text);
    entry.level = level;
    size_t colon = text.find(':');
    if (colon == text.npos || HasControlByte(text)) {
        RaiseInvalid(entry, text);
    }
    entry.schemeKind = SchemeOfName(text.substr(0, colon));
    if (text.substr(colon + 1, 2) != "//") {
        RaiseInvalid(entry, text);
    }
    size_t hostStart = colon + 3;
    size_t pathStart = text.find('/', hostStart);
    if (entry.schemeKind == SchemeFile) {
        if (pathStart == text.npos) {
            RaiseInvalid(entry, text);
        }
        static constexpr std::string_view kPrefix = "file://localhost";
        entry.hostName = "localhost";
        if (urlText == UrlText::Skipped) {
            return;
        }
        entry.urlText.assign(kPrefix).append(text.substr(pathStart));
        if (text.size() - pathStart > 2 && entry.urlText[kPrefix.size() + 2] == '|') {
            entry.urlText[kPrefix.size() + 2] = ':';
        }
        return;
    }
    entry.hostName = std::string(text.substr(hostStart, pathStart - hostStart));
    if (urlText == UrlText::Skipped) {
        return;
    }
    entry.urlText = text;
    if (pathStart == text.npos) {
        entry.urlText += '/';
    }
}

// directory + "/" + name.
std::string Joined(std::string_view directory, std::string_view name) {
    std::string joined;
    joined.reserve(directory.size() + 1 + name.size());
    joined.append(directory).append("/").append(name);
    return joined;
}

// The text of a relative reference against base: base's directory, then the
// reference, each leading "../" taking one directory off while there is one.
std::string RelativeUrl(std::string_view base, std::string_view reference) {
    size_t root = UrlPathStart(base);
    if (root == base.size()) {
        return Joined(base, reference);
    }
    std::string_view directory = base.substr(0, base.rfind('/'));
    while (reference.starts_with("../") && directory.size() > root) {
        reference.remove_prefix(3);
        size_t cut = directory.rfind('/');
        if (cut == directory.npos || cut < root) {
            break;
        }
        directory = directory.substr(0, cut);
    }
    while (reference.starts_with("../")) {
        reference.remove_prefix(3);
    }
    return Joined(directory, reference);
}

// ResolveUrl without the hash, which a caller that only wants the text does
// not need.
void ResolveUrlText(UrlEntry& entry, uint8_t level, std::string_view reference,
                    std::string_view base) {
    reference = SkipBlanks(reference);
    base = SkipBlanks(base);
    size_t colon = reference.find(':');
    // Only "scheme://" can be absolute: most references of a page are not,
    // and are not made to raise on the way.
    if (colon != reference.npos && reference.substr(colon + 1, 2) == "//") {
        try {
            ParseUrlText(entry, level, reference);
            return;
        } catch (const Error& e) {
            if (e.kind() != ErrorKind::InvalidUrl) {
                throw;
            }
        }
    }
    ParseUrlText(entry, level, base, UrlText::Skipped);

    std::string text;
    if (colon != reference.npos) {
        SchemeKind scheme = SchemeOfName(reference.substr(0, colon));
        if (scheme == SchemeUnknown) {
            RaiseInvalid(entry, reference);
        }
        std::string_view rest = reference.substr(colon + 1);
        entry.schemeKind = scheme;
        text = std::string(reference.substr(0, colon)) + "://" + entry.hostName +
               (rest.starts_with('/') ? "" : "/") + std::string(rest);
    } else if (reference.starts_with('/')) {
        text = std::string(SchemeName(entry.schemeKind)) + "://" + entry.hostName +
               std::string(reference);
    } else {
        text = RelativeUrl(base, reference);
    }
    if (HasControlByte(text)) {
        RaiseInvalid(entry, reference);
    }
    entry.urlText = std::move(text);
}

}  // namespace

void ParseUrl(UrlEntry& entry, uint8_t level, std::string_view text) {
    ParseUrlText(entry, level, text);
    entry.hash = HashUrlText(entry.urlText);
}

bool TryParseUrl(UrlEntry& entry, uint8_t level, std::string_view text) {
    try {
        ParseUrl(entry, level, text);
        return true;
    } catch (const Error& e) {
        if (e.kind() != ErrorKind::InvalidUrl) {
            throw;
        }
        return false;
    }
}

void ResolveUrl(UrlEntry& entry, uint8_t level, std::string_view reference, std::string_view base) {
    ResolveUrlText(entry, level, reference, base);
    entry.hash = HashUrlText(entry.urlText);
}

std::string ResolvedUrlText(std::string_view reference, std::string_view base) {
    UrlEntry entry;
    try {
        ResolveUrlText(entry, 0, reference, base);
    } catch (const Error& error) {
        if (error.kind() != ErrorKind::InvalidUrl) {
            throw;
        }
        return {};
    }
    return std::move(entry.urlText);
}

}  // namespace gtrx
