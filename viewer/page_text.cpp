/*
 * Copies the text between two points of a page paragraph by paragraph, dropping object marks and
 * adding line breaks between paragraphs.
 */
#include "viewer/page_text.h"

#include <algorithm>

namespace gtrx {
namespace {

constexpr std::string_view kObjectMark = "\xEF\xBF\xBC";

void AppendWithoutObjects(std::string& out, std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        size_t mark = text.find(kObjectMark, at);
        size_t end = mark == std::string_view::npos ? text.size() : mark;
        out.append(text.substr(at, end - at));
        // Steps over the whole mark; without one, at lands on the text's size and ends the loop.
        at = end == text.size() ? end : end + kObjectMark.size();
    }
}

}  // namespace

std::string PageText(const PageContent& page, TextPoint from, TextPoint to) {
    if (to < from) {
        std::swap(from, to);
    }
    std::string out;
    for (size_t p = from.paragraph; p <= to.paragraph && p < page.paragraphs.size(); ++p) {
        const Paragraph& paragraph = page.paragraphs[p];
        std::string_view text = paragraph.text;
        // Only the first and last paragraphs are cut. Offsets past the text are held to its size,
        // so substr cannot throw.
        size_t start = p == from.paragraph ? std::min<size_t>(from.offset, text.size()) : 0;
        size_t end = p == to.paragraph ? std::min<size_t>(to.offset, text.size()) : text.size();
        if (start < end) {
            AppendWithoutObjects(out, text.substr(start, end - start));
        }
        // The last paragraph gets no break, nor does an empty one that is no rule: "a", "" and "b"
        // give "a\nb" within a record.
        if (p < to.paragraph && (!text.empty() || paragraph.kind == Paragraph::Kind::Rule)) {
            out += paragraph.endsRecord ? "\n\n" : "\n";
        }
    }
    return out;
}

TextPoint PageEnd(const PageContent& page) {
    if (page.paragraphs.empty()) {
        return {};
    }
    return {page.paragraphs.size() - 1, static_cast<uint32_t>(page.paragraphs.back().text.size())};
}

}  // namespace gtrx
