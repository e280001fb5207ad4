// A hash index of URL entries by their exact text.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/url_entry.h"

namespace gtrx {

// Owns the entries inserted into it and frees them when destroyed. Two
// entries are the same key when their urlText is equal byte for byte.
// Insertion does not look for an equal entry: the one inserted last is found.
class UrlIndex {
  public:
    // bucketCount below 1 is taken as 1.
    explicit UrlIndex(size_t bucketCount);
    UrlIndex(const UrlIndex&) = delete;
    UrlIndex& operator=(const UrlIndex&) = delete;
    ~UrlIndex();

    // Takes the entry over (its hash must be set, as ParseUrl and ResolveUrl
    // do) and returns it.
    UrlEntry* insert(std::unique_ptr<UrlEntry> entry);

    // The entry with key's urlText (key's hash must be set), or null. A found
    // entry moves to the head of its chain, so that repeated lookups of one
    // URL are quick.
    UrlEntry* find(const UrlEntry& key);

  private:
    std::vector<UrlEntry*> buckets_;
};

}  // namespace gtrx
