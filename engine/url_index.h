// A hash index of URL entries by their exact text.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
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
    UrlEntry* find(std::string_view urlText);

    size_t size() const { return size_; }

  private:
    UrlEntry* find(uint32_t hash, std::string_view urlText);

    std::vector<UrlEntry*> buckets_;
    size_t size_ = 0;
};

}  // namespace gtrx
