// The contents of an infobase beside its pages: a filter field over the
// titles and headings, and the tree of pages with their headings, which
// follows the page being read.
#pragma once

#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Tree.H>

#include <functional>
#include <string>
#include <vector>

#include "flatfile/infobase_index.h"

namespace gtrx {

class ContentsPane : public Fl_Group {
  public:
    // Called with the record of the entry the person chose.
    using ChooseHandler = std::function<void(uint32_t record)>;

    // index must outlive the pane.
    ContentsPane(int x, int y, int w, int h, const InfobaseIndex& index, ChooseHandler choose);

    // Shows only the entries whose title holds text (ASCII letters of either
    // case), under their pages; all of them when text is empty.
    void filter(const std::string& text);
    // Selects the entry that stands for record (or the nearest before it in
    // its page) and scrolls it into view, without choosing it.
    void follow(uint32_t record);
    Fl_Input& filterInput() { return *filter_; }

  private:
    class Tree;
    void build(const std::string& filter);
    static void Chosen(Fl_Widget* widget, void* data);

    const InfobaseIndex& index_;
    ChooseHandler choose_;
    Fl_Input* filter_;
    Tree* tree_;
    std::vector<std::pair<uint32_t, Fl_Tree_Item*>> items_;  // by record, in order
};

}  // namespace gtrx
