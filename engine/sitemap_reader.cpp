/*
 * Unpacks gzip data and picks the locations out of a sitemap with a forward scan for tags instead
 * of a full XML parser. ReadSitemap looks at each "<", lets the first start tag decide whether the
 * file is an index, and passes the content of each loc element through ElementText and Trimmed.
 * Input that is cut off or malformed ends the scan or stays as plain text, and the locations found
 * so far are kept. Gunzipped is separate: a caller runs it first when IsGzip says so.
 */
#include "engine/sitemap_reader.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>

namespace gtrx {
namespace {

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsXmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsXmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The name of an element without its namespace prefix.
std::string_view LocalName(std::string_view name) {
    // Without a colon rfind gives npos, and npos + 1 is 0, so the whole name is kept.
    return name.substr(name.rfind(':') + 1);
}

// Appends code as one to four UTF-8 bytes: 0xE9 becomes 0xC3 0xA9. A code of 0x110000 or more
// appends nothing.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x110000) {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The character a reference (the text between "&" and ";") stands for.
bool AppendReference(std::string& out, std::string_view name) {
    constexpr std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [named, c] : kNamed) {
        if (name == named) {
            out += c;
            return true;
        }
    }
    if (name.size() < 2 || name[0] != '#') {
        return false;
    }
    bool hex = name[1] == 'x' || name[1] == 'X';
    std::string_view digits = name.substr(hex ? 2 : 1);
    uint32_t code = 0;
    auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    // The digits must be used up to the last one, and a number too large for 32 bits fails too;
    // the caller then keeps the "&" as text. For "#x41", hex drops two characters and "41" gives
    // 65, an "A".
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return false;
    }
    AppendUtf8(out, code);
    return true;
}

// The text of an element's content: character references read, a CDATA
// section taken as it stands.
std::string ElementText(std::string_view content) {
    std::string text;
    while (!content.empty()) {
        if (content.starts_with("<![CDATA[")) {
            size_t end = content.find("]]>");
            // The opening mark is 9 characters long and end counts from its start: in
            // "<![CDATA[a&b]]>" end is 12, so 3 characters are taken. An unclosed section runs to
            // the end of the content.
            text.append(content.substr(9, end == std::string_view::npos ? end : end - 9));
            content.remove_prefix(end == std::string_view::npos ? content.size() : end + 3);
            continue;
        }
        char c = content.front();
        size_t semicolon = c == '&' ? content.find(';') : std::string_view::npos;
        // The limit leaves a name of at most 10 characters, enough for "#x10FFFF", so that a stray
        // "&" is not paired with a semicolon far behind it. What is no reference falls through and
        // keeps its "&".
        if (semicolon != std::string_view::npos && semicolon < 12 &&
            AppendReference(text, content.substr(1, semicolon - 1))) {
            content.remove_prefix(semicolon + 1);
            continue;
        }
        text += c;
        content.remove_prefix(1);
    }
    return text;
}

}  // namespace

Sitemap ReadSitemap(std::string_view xml) {
    Sitemap sitemap;
    bool rootSeen = false;
    for (size_t at = xml.find('<');
         at != std::string_view::npos && sitemap.locations.size() < kMaxSitemapUrls;
         at = xml.find('<', at + 1)) {
        std::string_view rest = xml.substr(at + 1);
        if (rest.starts_with('/') || rest.starts_with('?') || rest.starts_with('!')) {
            continue;  // an end tag, a declaration or a comment
        }
        size_t nameEnd = std::min(rest.find_first_of(" \t\r\n/>"), rest.size());
        std::string_view name = LocalName(rest.substr(0, nameEnd));
        // Start tags alone get this far, so the first one is the root element, even after an XML
        // declaration.
        if (!rootSeen) {
            rootSeen = true;
            sitemap.index = name == "sitemapindex";
        }
        size_t tagEnd = rest.find('>');
        // The name is tested first: once it is "loc", tagEnd is at least 3 and tagEnd - 1 is a
        // valid index. A "/" there marks an empty element.
        if (name != "loc" || tagEnd == std::string_view::npos || rest[tagEnd - 1] == '/') {
            continue;
        }
        std::string_view content = rest.substr(tagEnd + 1);
        size_t close = content.find("</");
        // A CDATA section may hold "</" itself.
        if (content.starts_with("<![CDATA[")) {
            size_t cdataEnd = content.find("]]>");
            close = cdataEnd == std::string_view::npos ? cdataEnd : content.find("</", cdataEnd);
        }
        // The text ends inside this element, as it may when cut at a size limit; half a URL is not
        // listed.
        if (close == std::string_view::npos) {
            break;
        }
        // Trimmed returns a view into the temporary string of ElementText, which lives until the
        // end of this statement; location copies it in time. Trimming last also drops blanks that
        // came from references or CDATA.
        std::string location(Trimmed(ElementText(content.substr(0, close))));
        if (!location.empty()) {
            sitemap.locations.push_back(std::move(location));
        }
        // Moves to just before the closing tag, so that nothing inside the content is taken for a
        // tag. In "<loc>u</loc>" at 0, tagEnd is 3 and close is 1, which gives 5; the search goes
        // on at 6, the "</".
        at += 1 + tagEnd + close;
    }
    return sitemap;
}

bool IsGzip(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

std::optional<std::string> Gunzipped(std::string_view bytes, size_t limit) {
    if (!IsGzip(bytes)) {
        return std::nullopt;
    }
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    std::string text;
    char block[64 * 1024];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    int status = Z_OK;
    while (text.size() < limit) {
        z.next_out = reinterpret_cast<Bytef*>(block);
        z.avail_out = sizeof block;
        status = inflate(&z, Z_NO_FLUSH);
        text.append(block, sizeof block - z.avail_out);
        // inflateReset leaves next_in and avail_in alone, so the next member is read from where
        // this one ended. Bytes after a member that do not begin another are ignored.
        if (status == Z_STREAM_END && z.avail_in > 0 &&
            IsGzip({reinterpret_cast<char*>(z.next_in), z.avail_in})) {
            inflateReset(&z);  // another member follows
            continue;
        }
        if (status != Z_OK) {
            break;
        }
    }
    inflateEnd(&z);
    // Z_OK remains only when the limit ended the loop. Input that breaks off early has ended in
    // Z_BUF_ERROR and yields none.
    if (status != Z_STREAM_END && status != Z_OK) {
        return std::nullopt;
    }
    // The loop appends whole blocks and can overshoot the limit by less than one block.
    text.resize(std::min(text.size(), limit));
    return text;
}

}  // namespace gtrx
