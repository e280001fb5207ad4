// Where a page holds what the person looks for: the text of a find, or the
// words of a search.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "search/search_query.h"
#include "viewer/page_content.h"

namespace gtrx {

// Bytes [start, end) of a paragraph's text.
struct PageMatch {
    size_t paragraph = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    bool operator==(const PageMatch&) const = default;
};

// Every place the page holds text (UTF-8), in order, none overlapping;
// without matchCase, ASCII letters of either case match.
std::vector<PageMatch> FindInPage(const PageContent& page, std::string_view text, bool matchCase);

// Every word of the page that one of terms stands for, in order.
std::vector<PageMatch> TermsInPage(const PageContent& page, const std::vector<SearchTerm>& terms);

}  // namespace gtrx
