// The number of items of an ordered list, found ahead of its conversion.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/file.h"
#include "html/conversion_input.h"
#include "html/document_source.h"
#include "html/html_token.h"
#include "html/html_tokenizer.h"

namespace gtrx {

// Whether an OL start tag's list counts down from its number of items: it
// is REVERSED and has no START.
bool CountsDownFromItems(std::string_view olTagText);

// Counts the items of the lists that count down from their number of items,
// which lie ahead of the conversion's one pass: a tokenizer of its own reads
// the document again from its start, as far as the lists asked for end, once
// for all of them. An item belongs to the innermost list open when it
// begins, and an end tag closes the innermost list of its type, as the
// conversion reads them. Nothing is read until a list is asked for, so a
// document without such lists is read once. document must outlive the
// counter.
class ListItemCounter {
  public:
    explicit ListItemCounter(const DocumentToConvert& document) : document_(document) {}
    ListItemCounter(const ListItemCounter&) = delete;
    ListItemCounter& operator=(const ListItemCounter&) = delete;
    ~ListItemCounter();

    // The number of items of the list of the document's OL start tag number
    // ordinal (from 0, counting every OL start tag) when it counts down from
    // them; none when it does not, or when the document cannot be read again.
    // Ordinals asked for must not decrease.
    std::optional<int32_t> itemsOf(uint32_t ordinal);

  private:
    struct OpenList {
        ElementKind kind;
        std::optional<uint32_t> ordinal;  // of a list counted, an OL that counts down
        int32_t items = 0;
    };
    void start();
    // Reads the next token into the open lists; false at the document's end.
    bool readNext();
    void closeList(ElementKind kind);
    void finish(const OpenList& list);

    const DocumentToConvert& document_;
    bool started_ = false;
    bool ended_ = false;  // the document read to its end, or reading failed
    File file_;           // the document's file, unless it is in memory
    std::unique_ptr<DocumentSource> source_;
    std::unique_ptr<HtmlTokenizer> tokenizer_;
    std::vector<OpenList> open_;           // innermost last
    uint32_t ordinalsSeen_ = 0;            // OL start tags read
    std::map<uint32_t, int32_t> counted_;  // lists closed, by ordinal, until asked for
};

}  // namespace gtrx
