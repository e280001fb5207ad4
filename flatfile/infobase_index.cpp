/*
 * Splits a model's records into consecutive pages and builds a contents list from their titles and
 * headings. The constructor feeds each record in file order to a PageDivider and calls addPage
 * whenever a new page begins, then once more for the last. Each addPage appends one page and its
 * entries, so pages stay sorted by first record, which pageOf relies on for its binary search.
 * Titles shared by several pages are told apart at the end, when all of them are known.
 */
#include "flatfile/infobase_index.h"

#include <algorithm>
#include <unordered_map>

namespace gtrx {
namespace {

constexpr size_t kMaxTitleBytes = 300;

bool HasNote(const FlatFileModel& model, uint32_t record) {
    for (uint32_t i = model.records()[record].firstElement, end = model.recordEnd(record); i < end;
         ++i) {
        if (model.elements()[i].kind == FlatElementKind::NoteStart) {
            return true;
        }
    }
    return false;
}

// Whether the record shows something outside notes: text that is not all
// spaces, or an object.
bool HasContent(const FlatFileModel& model, uint32_t record) {
    bool inNote = false;
    for (uint32_t i = model.records()[record].firstElement, end = model.recordEnd(record); i < end;
         ++i) {
        const FlatElement& element = model.elements()[i];
        // Text inside a note is skipped, so a record holding just a note does not count as
        // content. Line breaks do not count either.
        if (element.kind == FlatElementKind::NoteStart ||
            element.kind == FlatElementKind::NoteEnd) {
            inNote = element.kind == FlatElementKind::NoteStart;
        } else if (inNote) {
            continue;
        } else if (element.kind == FlatElementKind::Object ||
                   ((element.kind == FlatElementKind::Text ||
                     element.kind == FlatElementKind::Unknown) &&
                    model.text(element).find_first_not_of(' ') != std::string_view::npos)) {
            return true;
        }
    }
    return false;
}

// The first line of the page's note, which names the document's URL; the
// note stands near the page's start.
std::string NoteUrl(const FlatFileModel& model, uint32_t firstRecord, uint32_t endRecord) {
    constexpr uint32_t kNoteSearchLength = 256;
    std::string url;
    bool inNote = false;
    uint32_t first = model.records()[firstRecord].firstElement;
    // Bounds the search to 256 elements, so a long page without a note is not scanned whole. The
    // range must hold at least one record, since the end of its last one is read here.
    uint32_t end = std::min(model.recordEnd(endRecord - 1), first + kNoteSearchLength);
    for (uint32_t i = first; i < end; ++i) {
        const FlatElement& element = model.elements()[i];
        if (element.kind == FlatElementKind::NoteStart) {
            inNote = true;
        } else if (inNote && element.kind == FlatElementKind::Text) {
            // The line may be split over several text elements, so the pieces are joined until a
            // line break or the note's end.
            url += model.text(element);
        } else if (inNote && (element.kind == FlatElementKind::LineBreak ||
                              element.kind == FlatElementKind::NoteEnd)) {
            break;
        }
    }
    return url;
}

}  // namespace

std::string Abbreviated(std::string_view utf8, size_t maxBytes) {
    if (utf8.size() <= maxBytes) {
        return std::string(utf8);
    }
    size_t end = maxBytes;
    // Steps back over UTF-8 continuation bytes until the first dropped byte starts a character.
    // Cutting "aéb" to 2 bytes lands inside "é", so the result is "a...". The dots come on top of
    // maxBytes.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(utf8.substr(0, end)) + "...";
}

int HeadingLevel(std::string_view levelName) {
    // The exact length keeps out names such as "Heading 10"; case must match too.
    if (levelName.size() == 9 && levelName.starts_with("Heading ") && levelName[8] >= '1' &&
        levelName[8] <= '6') {
        return levelName[8] - '0';
    }
    return 0;
}

// A page begins at a title, or at a second note (a document without a
// title); records before any content join the page that follows them.
bool PageDivider::beginsPage(const FlatFileModel& model, uint32_t record) {
    bool title = model.levelName(model.records()[record]) == "Title";
    bool note = HasNote(model, record);
    // Decided from the earlier records alone; this record is added to the state afterwards. With a
    // note record, a title and text followed by another note record and title, the second note
    // begins a page. Its title then does not begin another, because the new page has no content
    // yet. Each record must be passed exactly once, in order.
    bool begins = pageHasContent_ && (title || (note && pageHasNote_));
    if (begins) {
        pageHasContent_ = false;
        pageHasNote_ = false;
    }
    pageHasContent_ = pageHasContent_ || HasContent(model, record);
    pageHasNote_ = pageHasNote_ || note;
    return begins;
}

InfobaseIndex::InfobaseIndex(const FlatFileModel& model, uint32_t firstPageNumber)
    : model_(model), firstPageNumber_(firstPageNumber) {
    auto count = static_cast<uint32_t>(model.records().size());
    uint32_t pageStart = 0;
    PageDivider divider;
    for (uint32_t r = 0; r < count; ++r) {
        if (divider.beginsPage(model, r)) {
            addPage(pageStart, r);
            pageStart = r;
        }
    }
    addPage(pageStart, count);
    // Has to follow the last addPage, as it counts titles over all pages.
    distinguishSameTitles();
}

void InfobaseIndex::distinguishSameTitles() {
    std::unordered_map<std::string, int> pagesTitled;
    for (const InfobasePage& page : pages_) {
        ++pagesTitled[page.title];
    }
    // Only the entry's title is extended. The page's own title stays as it was, so the counts
    // keyed by it remain valid during the loop.
    for (ContentsEntry& entry : contents_) {
        const InfobasePage& page = pages_[entry.page];
        if (entry.depth != 0 || pagesTitled[page.title] < 2) {
            continue;
        }
        std::string_view url = page.url;
        // Query, fragment and trailing slashes are dropped before the last part is taken:
        // "docs/api/?v=2" gives "api". A URL without a slash equals its own last part and adds
        // nothing.
        url = url.substr(0, url.find_first_of("?#"));
        while (url.ends_with('/')) {
            url.remove_suffix(1);
        }
        std::string_view name = url.substr(url.rfind('/') + 1);
        if (!name.empty() && name != url) {
            entry.title += " (" + std::string(name) + ")";
        }
    }
}

void InfobaseIndex::addPage(uint32_t firstRecord, uint32_t endRecord) {
    InfobasePage page;
    page.firstRecord = firstRecord;
    page.endRecord = endRecord;
    page.url = Abbreviated(NoteUrl(model_, firstRecord, endRecord), kMaxTitleBytes * 4);
    auto pageNumber = static_cast<uint32_t>(pages_.size());
    size_t pageEntry = contents_.size();
    // The page's entry goes in before its headings, with the title still unknown. It is found
    // again by index because later push_back calls may move the entries.
    contents_.push_back({firstRecord, pageNumber, 0, ""});
    for (uint32_t r = firstRecord; r < endRecord; ++r) {
        std::string_view level = model_.levelName(model_.records()[r]);
        int depth = HeadingLevel(level);
        if (depth == 0 && level != "Title") {
            continue;
        }
        std::string heading = Abbreviated(model_.heading(r), kMaxTitleBytes);
        if (heading.empty()) {
            continue;
        }
        // The first heading that is not empty names the page. A Title or Heading 1 gets no line of
        // its own, but a deeper one does: a page opening with Heading 2 "Setup" has "Setup" at
        // depth 0 and again at depth 2.
        if (page.title.empty()) {
            page.title = heading;
            if (level == "Title" || depth == 1) {
                continue;  // the page's own entry stands for it
            }
        } else if (depth == 0 || (depth == 1 && heading == page.title)) {
            continue;
        }
        contents_.push_back({r, pageNumber, depth, heading});
    }
    if (page.title.empty()) {
        page.title = !page.url.empty()
                         ? page.url
                         : "Page " + std::to_string(firstPageNumber_ + pageNumber + 1);
    }
    contents_[pageEntry].title = page.title;
    pages_.push_back(std::move(page));
}

uint32_t InfobaseIndex::pageOf(uint32_t record) const {
    // Finds the first page starting after record and steps back one. With pages starting at 0, 4
    // and 9, record 4 finds the page at 9 and yields page 1. A record past the end yields the last
    // page.
    auto after =
        std::upper_bound(pages_.begin(), pages_.end(), record,
                         [](uint32_t r, const InfobasePage& page) { return r < page.firstRecord; });
    return after == pages_.begin() ? 0 : static_cast<uint32_t>(after - pages_.begin() - 1);
}

}  // namespace gtrx
