#include "bench/realistic_site.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace gtrx::bench {
namespace {

constexpr int kLinksPerPage = 32;
constexpr size_t kPageBytes = 13 * 1024;
constexpr size_t kImageCommentBytes = 3000;

constexpr std::array<std::string_view, 48> kWords = {
    "the",     "server",    "returns",  "a",       "list",      "of",        "entries", "for",
    "each",    "request",   "and",      "caches",  "them",      "until",     "their",   "lifetime",
    "ends",    "when",      "option",   "is",      "set",       "module",    "reads",   "files",
    "from",    "directory", "named",    "in",      "settings",  "which",     "may",     "hold",
    "several", "sections",  "with",     "keys",    "values",    "function",  "raises",  "an",
    "error",   "if",        "argument", "missing", "otherwise", "documents", "changes", "version"};

// A small deterministic generator, so that every run writes the same site.
class Words {
  public:
    explicit Words(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    std::string_view word() { return kWords[next() % kWords.size()]; }

  private:
    uint32_t state_;
};

// The page that link k of page p points to: its tree children first, so that
// a breadth-first crawl reaches every page (the root is p0 of the first
// server; on several servers p0 of the others is a child of it), then pages
// spread over the site.
int LinkTarget(int p, int k, int pages, int children, bool severalServers) {
    int child = children * p + k + (severalServers ? 0 : 1);
    if (k < children && child < pages) {
        return child;
    }
    return static_cast<int>((static_cast<uint64_t>(p) * 7919 + static_cast<uint64_t>(k) * 104729) %
                            static_cast<uint64_t>(pages));
}

std::string LinkUrl(const SiteLayout& layout, int server, int page) {
    std::string name = "p" + std::to_string(page) + ".html";
    return layout.servers.empty() ? name : layout.servers[server] + "/" + name;
}

// The 32 links of page p of server s, as list items: with several servers,
// link k goes to server k mod n, to the children of p there first.
std::string Links(const SiteLayout& layout, int s, int p) {
    int servers = layout.servers.empty() ? 1 : static_cast<int>(layout.servers.size());
    int perServer = kLinksPerPage / servers;
    std::string text = "<UL CLASS=\"nav\">\n";
    for (int k = 0; k < kLinksPerPage; ++k) {
        int target = (s + k) % servers;
        int page =
            LinkTarget(p, k / servers, layout.pages, servers == 1 ? 4 : perServer, servers > 1);
        text += "<LI><A HREF=\"" + LinkUrl(layout, target, page) + "\">Section " +
                std::to_string(page) + "</A>\n";
    }
    return text + "</UL>\n";
}

std::string Prose(Words& words, size_t bytes) {
    std::string text;
    int paragraph = 0;
    while (text.size() < bytes) {
        text += paragraph % 5 == 0 ? "<H2>" : "<P>";
        for (int w = 0; w < 60; ++w) {
            std::string_view word = words.word();
            uint32_t style = words.next() % 23;
            if (style == 0) {
                text += "<B>" + std::string(word) + "</B> ";
            } else if (style == 1) {
                text += "<CODE>" + std::string(word) + "()</CODE> ";
            } else if (style == 2) {
                text += "<I>" + std::string(word) + "</I>, ";
            } else {
                text += std::string(word) + " ";
            }
            if (paragraph % 5 == 0 && w == 4) {
                break;
            }
        }
        text += paragraph % 5 == 0 ? "</H2>\n" : ".</P>\n";
        ++paragraph;
    }
    return text;
}

std::string Page(const SiteLayout& layout, int s, int p) {
    Words words(static_cast<uint32_t>(s * 100003 + p));
    std::string text = "<!DOCTYPE html>\n<HTML><HEAD><META CHARSET=\"utf-8\"><TITLE>Section " +
                       std::to_string(p) + " of the manual</TITLE></HEAD>\n<BODY>\n<H1>Section " +
                       std::to_string(p) + "</H1>\n";
    text += Links(layout, s, p);
    if (layout.images && p % 2 == 0) {
        text += "<P><IMG SRC=\"i" + std::to_string(p) + ".gif\" ALT=\"Figure " + std::to_string(p) +
                "\"></P>\n";
    }
    text += Prose(words, kPageBytes - text.size() - 32);
    return text + "</BODY></HTML>\n";
}

// A 1 x 1 GIF with a comment of its own, a few KB as a small figure is.
std::string Image(int s, int p) {
    std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff", 19);
    gif += std::string("\x21\xfe", 2);
    Words words(static_cast<uint32_t>(s * 7 + p + 1));
    for (size_t left = kImageCommentBytes; left > 0;) {
        size_t block = std::min<size_t>(left, 255);
        gif += static_cast<char>(block);
        for (size_t i = 0; i < block; ++i) {
            gif += static_cast<char>('a' + words.next() % 26);
        }
        left -= block;
    }
    gif += '\0';
    gif += std::string("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b", 16);
    return gif;
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace

void WriteRealisticSite(const std::string& directory, const SiteLayout& layout, int server) {
    for (int p = 0; p < layout.pages; ++p) {
        Write(directory + "/p" + std::to_string(p) + ".html", Page(layout, server, p));
        if (layout.images && p % 2 == 0) {
            Write(directory + "/i" + std::to_string(p) + ".gif", Image(server, p));
        }
    }
}

int ImagePages(const SiteLayout& layout) {
    return layout.images ? (layout.pages + 1) / 2 : 0;
}

}  // namespace gtrx::bench
