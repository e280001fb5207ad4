/*
 * Fills a tree with the pages and headings of the index and keeps it in step with the filter field
 * and with the record being read. An edit in the field goes through filter() to build(), which
 * discards the old items and makes new ones. Each item build() adds carries the place of its entry
 * in index_.contents(), and items_ pairs it with its record. Chosen() uses the place to report a
 * click, follow() the pairs to find an item.
 */
#include "viewer/contents_pane.h"

#include <FL/Fl.H>

#include <algorithm>

namespace gtrx {
namespace {

constexpr int kFilterHeight = 26;
constexpr int kWheelRows = 3;
// A large infobase lists its documents closed; a small one shows them all.
constexpr size_t kOpenContentsLimit = 200;

// Only text is folded, so lowerPart has to arrive in lower case, as filter() sends it: "INTRO"
// holds "intro", but nothing holds "Intro".
bool HoldsFolded(std::string_view text, std::string_view lowerPart) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return std::search(text.begin(), text.end(), lowerPart.begin(), lowerPart.end(),
                       [&](char a, char b) { return lower(a) == b; }) != text.end();
}

}  // namespace

// The wheel scrolls a few rows a notch, as the page does.
class ContentsPane::Tree : public Fl_Tree {
  public:
    using Fl_Tree::Fl_Tree;
    int handle(int event) override {
        if (event == FL_MOUSEWHEEL && Fl::event_dy() != 0) {
            // With the label size of 13 set in the constructor a row counts as 19 pixels, and one
            // notch moves 1 * 3 * 19 = 57.
            int row = item_labelsize() + 6;
            vposition(std::max(0, vposition() + Fl::event_dy() * kWheelRows * row));
            return 1;
        }
        return Fl_Tree::handle(event);
    }
};

ContentsPane::ContentsPane(int x, int y, int w, int h, const InfobaseIndex& index,
                           ChooseHandler choose)
    : Fl_Group(x, y, w, h), index_(index), choose_(std::move(choose)) {
    filter_ = new Fl_Input(x + 44, y + 2, w - 46, kFilterHeight - 4, "Filter:");
    filter_->when(FL_WHEN_CHANGED);
    filter_->tooltip("Shows the titles and headings that hold these letters");
    filter_->callback(
        [](Fl_Widget*, void* data) {
            auto* pane = static_cast<ContentsPane*>(data);
            pane->filter(pane->filter_->value());
        },
        this);
    tree_ = new Tree(x, y + kFilterHeight, w, h - kFilterHeight);
    tree_->showroot(0);
    tree_->selectmode(FL_TREE_SELECT_SINGLE);
    tree_->item_labelsize(13);
    tree_->connectorstyle(FL_TREE_CONNECTOR_DOTTED);
    tree_->callback(Chosen, this);
    // The widgets made since the Fl_Group constructor ran are children of the pane, which deletes
    // them; end() keeps later widgets from joining it.
    end();
    resizable(tree_);
    build("");
}

void ContentsPane::Chosen(Fl_Widget*, void* data) {
    auto* pane = static_cast<ContentsPane*>(data);
    Fl_Tree_Item* item = pane->tree_->callback_item();
    // The tree also calls back when an item is opened, closed or deselected; only a selection
    // counts as a choice.
    if (item && item->user_data() && pane->tree_->callback_reason() == FL_TREE_REASON_SELECTED &&
        pane->choose_) {
        auto entry = reinterpret_cast<uintptr_t>(item->user_data()) - 1;
        pane->choose_(pane->index_.contents()[entry].record);
    }
}

void ContentsPane::filter(const std::string& text) {
    std::string lower;
    for (char c : text) {
        lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    build(lower);
}

// Pages at the root, headings below the nearest shallower heading; with a
// filter, the matching entries below their pages, all open.
void ContentsPane::build(const std::string& filter) {
    tree_->clear_children(tree_->root());
    items_.clear();
    // parents[d] is the last item added at depth d, so depths must stay below 8.
    std::vector<Fl_Tree_Item*> parents(8, nullptr);
    const std::vector<ContentsEntry>& entries = index_.contents();
    bool closeAll = filter.empty() && index_.pages().size() > kOpenContentsLimit;
    size_t pageEntry = 0;
    bool pageShown = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ContentsEntry& entry = entries[i];
        if (entry.depth == 0) {
            pageEntry = i;
            pageShown = false;
        }
        if (!filter.empty() && !HoldsFolded(entry.title, filter)) {
            continue;
        }
        auto add = [&](size_t at) {
            const ContentsEntry& shown = entries[at];
            Fl_Tree_Item* parent = tree_->root();
            for (int depth = shown.depth - 1; depth >= 0; --depth) {
                if (parents[depth]) {
                    parent = parents[depth];
                    break;
                }
            }
            Fl_Tree_Item* item = tree_->add(parent, shown.title.c_str());
            // Entry 0 is stored as 1, so that no entry looks like an item without user data.
            item->user_data(reinterpret_cast<void*>(at + 1));
            items_.emplace_back(shown.record, item);
            parents[shown.depth] = item;
            // Forgets the deeper items of the branch just left: with depths 0, 1, 2, 1, 3 the last
            // entry goes under the second 1, not under the 2.
            std::fill(parents.begin() + shown.depth + 1, parents.end(), nullptr);
            if (shown.depth == 0 && closeAll) {
                item->close();
            }
        };
        if (!pageShown && entry.depth > 0) {
            add(pageEntry);  // a heading's page stands above it
        }
        pageShown = true;
        add(i);
    }
    tree_->redraw();
}

void ContentsPane::follow(uint32_t record) {
    // Finds the first item past record, so the one before it is at or before record: with items at
    // 10, 20 and 30, record 25 gives 30 here and 20 below.
    auto after = std::upper_bound(items_.begin(), items_.end(), record,
                                  [](uint32_t r, const auto& item) { return r < item.first; });
    if (after == items_.begin()) {
        return;
    }
    Fl_Tree_Item* item = std::prev(after)->second;
    uint32_t page = index_.pageOf(record);
    auto entry = reinterpret_cast<uintptr_t>(item->user_data()) - 1;
    // When the filter hides the entries of this page, the nearest item can belong to an earlier
    // page; the selection then stays as it is.
    if (index_.contents()[entry].page != page || item->is_selected()) {
        return;
    }
    for (Fl_Tree_Item* parent = item->parent(); parent; parent = parent->parent()) {
        parent->open();
    }
    // The 0 keeps the tree from calling Chosen(), which would report a choice nobody made.
    tree_->select_only(item, 0);
    tree_->show_item(item);
    tree_->redraw();
}

}  // namespace gtrx
