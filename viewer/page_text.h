// The text of a stretch of a page, as it reads: for copying it.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "viewer/page_content.h"

namespace gtrx {

// A place between two bytes of a paragraph's text.
struct TextPoint {
    size_t paragraph = 0;
    uint32_t offset = 0;
    auto operator<=>(const TextPoint&) const = default;
};

// The text from from to to (in either order): line breaks and tabs as they
// stand, every space kept (the indentation of code too), paragraphs on lines
// of their own, a blank line after each record, objects left out.
std::string PageText(const PageContent& page, TextPoint from, TextPoint to);

// The point after the page's last byte.
TextPoint PageEnd(const PageContent& page);

}  // namespace gtrx
