/*
 * Spreads entries over a fixed number of buckets, each a doubly linked chain threaded through the
 * entries themselves. insert links an entry in at the head and find moves a hit there; both keep
 * the head's chainPrev null and its neighbours' links in step.
 */
#include "engine/url_index.h"

#include <utility>

namespace gtrx {

UrlIndex::UrlIndex(size_t bucketCount) : buckets_(bucketCount < 1 ? 1 : bucketCount, nullptr) {}

UrlIndex::~UrlIndex() {
    for (UrlEntry* head : buckets_) {
        while (head) {
            // exchange reads chainNext and moves head on before the old entry is freed.
            delete std::exchange(head, head->chainNext);
        }
    }
}

UrlEntry* UrlIndex::insert(std::unique_ptr<UrlEntry> owned) {
    UrlEntry* entry = owned.release();
    UrlEntry*& head = buckets_[entry->hash % buckets_.size()];
    entry->chainPrev = nullptr;
    entry->chainNext = head;
    if (head) {
        head->chainPrev = entry;
    }
    head = entry;
    return entry;
}

UrlEntry* UrlIndex::find(const UrlEntry& key) {
    UrlEntry*& head = buckets_[key.hash % buckets_.size()];
    UrlEntry* entry = head;
    while (entry && (entry->hash != key.hash || entry->urlText != key.urlText)) {
        entry = entry->chainNext;
    }
    if (entry && entry != head) {
        entry->chainPrev->chainNext = entry->chainNext;
        if (entry->chainNext) {
            entry->chainNext->chainPrev = entry->chainPrev;
        }
        entry->chainPrev = nullptr;
        entry->chainNext = head;
        head->chainPrev = entry;
        head = entry;
    }
    return entry;
}

}  // namespace gtrx
