// The hits of an infobase search as a list: each hit's page title, the
// heading of its section and its snippet with the words marked, best first.
#pragma once

#include <FL/Fl_Browser_.H>

#include <functional>
#include <vector>

#include "search/search_index.h"

namespace gtrx {

class ResultsList : public Fl_Browser_ {
  public:
    // Called with the hit a click or Enter chose.
    using OpenHandler = std::function<void(const SearchHit& hit)>;

    ResultsList(int x, int y, int w, int h);

    void setOpenHandler(OpenHandler open) { open_ = std::move(open); }
    // Shows hits from the top, the first selected.
    void setHits(std::vector<SearchHit> hits);
    const std::vector<SearchHit>& hits() const { return hits_; }
    // The selected hit, or null.
    const SearchHit* selected() const;
    // Moves the selection by step hits and shows it.
    void moveSelection(int step);
    void openSelected();

    int handle(int event) override;

  protected:
    void* item_first() const override;
    void* item_next(void* item) const override;
    void* item_prev(void* item) const override;
    int item_height(void* item) const override;
    int item_width(void* item) const override;
    void item_draw(void* item, int x, int y, int w, int h) const override;
    void item_select(void* item, int value) override;
    int item_selected(void* item) const override;

  private:
    void drawSnippet(const Snippet& snippet, int x, int y, int w) const;

    std::vector<SearchHit> hits_;
    const SearchHit* selected_ = nullptr;
    OpenHandler open_;
};

}  // namespace gtrx
