/*
 * Finds the stretches of a page to mark in two ways: by comparing the bytes of a typed text, or by
 * testing the folded form of each word against search terms. Both go through the page one
 * paragraph at a time, so no match runs across two paragraphs.
 */
#include "viewer/page_matches.h"

#include <algorithm>

#include "search/word_folding.h"

namespace gtrx {
namespace {

// Other bytes, those of multi-byte UTF-8 characters too, stay as they are.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::vector<PageMatch> FindInPage(const PageContent& page, std::string_view text, bool matchCase) {
    std::vector<PageMatch> matches;
    // An empty text would be found without moving on, and the inner loop would never end.
    if (text.empty()) {
        return matches;
    }
    auto same = [matchCase](char a, char b) { return matchCase ? a == b : Lower(a) == Lower(b); };
    for (size_t p = 0; p < page.paragraphs.size(); ++p) {
        const std::string& paragraph = page.paragraphs[p].text;
        auto from = paragraph.begin();
        while (true) {
            auto found = std::search(from, paragraph.end(), text.begin(), text.end(), same);
            if (found == paragraph.end()) {
                break;
            }
            auto start = static_cast<uint32_t>(found - paragraph.begin());
            matches.push_back({p, start, start + static_cast<uint32_t>(text.size())});
            // Going on behind the match keeps matches apart: "aa" in "aaaa" gives [0, 2) and [2,
            // 4), not [1, 3).
            from = found + static_cast<std::ptrdiff_t>(text.size());
        }
    }
    return matches;
}

std::vector<PageMatch> TermsInPage(const PageContent& page, const std::vector<SearchTerm>& terms) {
    std::vector<PageMatch> matches;
    for (size_t p = 0; p < page.paragraphs.size(); ++p) {
        for (const TextWord& word : WordsOf(page.paragraphs[p].text)) {
            if (std::any_of(terms.begin(), terms.end(), [&](const SearchTerm& term) {
                    return TermMatches(term, word.folded);
                })) {
                matches.push_back({p, word.start, word.end});
            }
        }
    }
    return matches;
}

}  // namespace gtrx
