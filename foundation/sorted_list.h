// A sorted, doubly linked list of items that compare themselves.
#pragma once

#include <memory>

namespace gtrx {

// An item of a CSDList. Derived classes define the order with compare().
class CSDListItem {
  public:
    CSDListItem() = default;
    CSDListItem(const CSDListItem&) = delete;
    CSDListItem& operator=(const CSDListItem&) = delete;
    virtual ~CSDListItem() = default;

    // Negative, zero or positive as this item sorts before, with or after other.
    virtual int compare(const CSDListItem& other) const = 0;

  private:
    template <class T>
    friend class CSDList;
    CSDListItem* next_ = nullptr;
    CSDListItem* prev_ = nullptr;
};

// Owns its items (of type T, derived from CSDListItem) and keeps them in
// ascending order: an item goes before the first one that is not less than it,
// so equal items keep the order in which they were inserted, newest first.
template <class T>
class CSDList {
  public:
    CSDList() = default;
    CSDList(const CSDList&) = delete;
    CSDList& operator=(const CSDList&) = delete;
    ~CSDList() { clear(); }

    T* first() const { return static_cast<T*>(head_); }
    static T* next(const T* item) { return static_cast<T*>(item->next_); }
    bool empty() const { return head_ == nullptr; }

    // Takes the item over and returns it, now in its place.
    T* insertSorted(std::unique_ptr<T> owned) {
        T* item = owned.release();
        CSDListItem* at = head_;
        while (at && at->compare(*item) < 0) {
            at = at->next_;
        }
        item->next_ = at;
        item->prev_ = at ? at->prev_ : tail_;
        (item->prev_ ? item->prev_->next_ : head_) = item;
        (at ? at->prev_ : tail_) = item;
        return item;
    }

    // Hands the first item back to the caller; null when the list is empty.
    std::unique_ptr<T> removeFirst() {
        CSDListItem* item = head_;
        if (!item) {
            return nullptr;
        }
        head_ = item->next_;
        (head_ ? head_->prev_ : tail_) = nullptr;
        item->next_ = nullptr;
        return std::unique_ptr<T>(static_cast<T*>(item));
    }

    void clear() {
        while (removeFirst()) {
        }
    }

  private:
    CSDListItem* head_ = nullptr;
    CSDListItem* tail_ = nullptr;
};

}  // namespace gtrx
