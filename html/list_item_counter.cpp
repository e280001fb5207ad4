/*
 * Reads the document a second time, token by token, to learn how many items a reversed list holds
 * before the conversion reaches them. Each request reads on from where the last one stopped, until
 * the wanted list has closed or the document ends. Open lists wait on a stack; the totals of
 * closed ones wait in a map until asked for. A failure to open or read ends the counting but keeps
 * the totals already complete.
 */
#include "html/list_item_counter.h"

#include <algorithm>

#include "foundation/error.h"
#include "html/character_set.h"
#include "html/tag_attributes.h"

namespace gtrx {

bool CountsDownFromItems(std::string_view olTagText) {
    return RawAttributeValue("REVERSED", olTagText) && !RawAttributeValue("START", olTagText);
}

ListItemCounter::~ListItemCounter() = default;

std::optional<int32_t> ListItemCounter::itemsOf(uint32_t ordinal) {
    if (!started_) {
        start();
    }
    try {
        // Inner lists close first, so reading on for list 0 may also store the total of a list 1
        // nested in it, which a later call then finds without reading.
        while (!counted_.contains(ordinal) && readNext()) {
        }
    } catch (const Error&) {
        // A list not closed before reading failed goes uncounted.
        ended_ = true;
        // Left in place, these lists would be recorded by readNext at the next request, with
        // partial counts passed off as totals.
        open_.clear();
    }
    auto found = counted_.find(ordinal);
    if (found == counted_.end()) {
        return std::nullopt;
    }
    int32_t items = found->second;
    // Drops this total and those of lower ordinals, which is why requests must not go backwards.
    counted_.erase(counted_.begin(), std::next(found));
    return items;
}

// The document is read again as the conversion reads it: the same bytes, in
// the same character set.
void ListItemCounter::start() {
    // Set before anything can throw, so a failed start is not tried again; ended_ then keeps
    // readNext away from a tokenizer that may not exist.
    started_ = true;
    try {
        if (document_.path.empty()) {
            source_ = std::make_unique<MemorySource>(document_.bytes);
        } else {
            file_.open(document_.path, File::Mode::Read);
            source_ = std::make_unique<FileSource>(file_);
        }
        Charset charset = DocumentCharset(*source_, document_.contentType, true);
        tokenizer_ = std::make_unique<HtmlTokenizer>(*source_, charset);
        ended_ = !tokenizer_->start();
    } catch (const Error&) {
        ended_ = true;
    }
}

bool ListItemCounter::readNext() {
    if (ended_ || !tokenizer_->next()) {
        // The lists still open end with the document.
        for (const OpenList& list : open_) {
            finish(list);
        }
        open_.clear();
        ended_ = true;
        return false;
    }
    const HtmlToken& token = tokenizer_->current();
    if (token.group != ElementGroup::List) {
        return true;
    }
    if (token.kind == ElementKind::Li) {
        // Just the innermost list gains the item: two items in a counted OL and three in a UL
        // nested in it give the OL a total of 2.
        if (token.endFlag == TagFlag::Start && !open_.empty() && open_.back().ordinal) {
            open_.back().items += open_.back().items < INT32_MAX ? 1 : 0;
        }
    } else if (token.kind == ElementKind::Dt || token.kind == ElementKind::Dd) {
        // Items of a definition list, never counted.
    } else if (token.endFlag == TagFlag::Start) {
        OpenList list{token.kind, std::nullopt};
        if (token.kind == ElementKind::Ol) {
            // Advances for every OL, counted or not, to match the ordinals the list handler hands
            // out.
            uint32_t ordinal = ordinalsSeen_++;
            if (CountsDownFromItems(tokenizer_->text())) {
                list.ordinal = ordinal;
            }
        }
        open_.push_back(list);
    } else {
        closeList(token.kind);
    }
    return true;
}

void ListItemCounter::closeList(ElementKind kind) {
    auto innermost = std::find_if(open_.rbegin(), open_.rend(),
                                  [kind](const OpenList& list) { return list.kind == kind; });
    if (innermost != open_.rend()) {
        finish(*innermost);
        open_.erase(std::next(innermost).base());
    }
}

void ListItemCounter::finish(const OpenList& list) {
    if (list.ordinal) {
        counted_[*list.ordinal] = list.items;
    }
}

}  // namespace gtrx
