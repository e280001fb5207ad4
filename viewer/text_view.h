// The widget that shows one page: its paragraphs laid out in lines, with
// scrolling, links and the place of a find.
#pragma once

#include <FL/Fl_Group.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Scrollbar.H>

#include <functional>
#include <string>
#include <vector>

#include "viewer/page_content.h"
#include "viewer/page_matches.h"
#include "viewer/page_text.h"

namespace gtrx {

class TextView : public Fl_Group {
  public:
    // Gives the image of an object by name, or null; the image must live as
    // long as the page is shown.
    using ImageSource = std::function<Fl_Image*(const std::string& object)>;
    using LinkHandler = std::function<void(int link)>;
    // Called with the link under the mouse, -1 when it leaves links.
    using HoverHandler = std::function<void(int link)>;

    TextView(int x, int y, int w, int h);

    void setHandlers(ImageSource images, LinkHandler click, HoverHandler hover);
    // Called whenever the view scrolls.
    void setScrollHandler(std::function<void()> scrolled) { scrolled_ = std::move(scrolled); }
    // Text at percent of its size, laid out anew, the paragraph at the top
    // kept there.
    void setZoom(int percent);
    // Shows content from its top; content must outlive its showing.
    void setContent(const PageContent* content);
    // Scrolls so that paragraph stands at the top; pixel offsets for history.
    void scrollToParagraph(size_t paragraph);
    int scrollTop() const { return top_; }
    void setScrollTop(int top);

    // Marks matches (in order of the page) on a coloured ground, none of
    // them the current one yet; an empty list clears them.
    void setMatches(std::vector<PageMatch> matches);
    size_t matchCount() const { return matches_.size(); }
    // The current match; matchCount() when there is none.
    size_t currentMatch() const { return current_; }
    // Makes match i current and scrolls it into view.
    void showMatch(size_t i);
    // The first match at or after the start of paragraph; matchCount() when
    // none is.
    size_t firstMatchFrom(size_t paragraph) const;
    // The first paragraph of the view.
    size_t topParagraph() const;

    // The selection: dragged with the mouse (Shift+click extends it),
    // Shift+Up and Shift+Down extend it by lines, Ctrl+A selects the page.
    // Ctrl+C copies it to the clipboard; a mouse selection is also the
    // primary selection, as X programs do.
    void selectAll();
    void clearSelection();
    bool hasSelection() const { return selectionStart_ != selectionEnd_; }
    std::string selectedText() const;
    void copySelection(int clipboard) const;

    void draw() override;
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;

  private:
    struct Item {
        size_t run;
        uint32_t start;  // bytes of the paragraph's text
        uint32_t end;
        int x;
        int width;
    };
    struct Line {
        size_t paragraph;
        int y;
        int height;
        int ascent;
        int left;  // where the paragraph's box begins (notes, rules)
        int right;
        std::vector<Item> items;
    };

    // Where the tabs of a paragraph's tables stop (pixels from its left
    // indent, -1 for other tabs) and which runs stand in table rows (never
    // wrapped), by run.
    struct TableLayout {
        std::vector<int> stops;
        std::vector<bool> rows;
    };
    TableLayout layoutTables(const Paragraph& p);
    void layout();
    void useFont(const TextStyle& style) const;
    void layoutParagraph(size_t index, int& y);
    int textWidth() const;
    void updateScrollbars();
    void drawLine(const Line& line, int originX, int originY);
    void drawItem(const Paragraph& paragraph, const Line& line, const Item& item, int x,
                  int baseline);
    Fl_Image* imageOf(const TextRun& run);
    int linkAt(int x, int y) const;
    // The place in the text nearest to the window point (x, y).
    TextPoint pointAt(int x, int y) const;
    // The start of the line after (or before) the one that holds point.
    TextPoint lineStep(TextPoint point, bool down) const;
    void select(TextPoint anchor, TextPoint end);
    bool handleKey();
    void scrollBy(int pixels);
    static void ScrollbarMoved(Fl_Widget* widget, void* data);

    const PageContent* content_ = nullptr;
    std::vector<Line> lines_;
    int contentHeight_ = 0;
    int contentWidth_ = 0;
    int laidOutWidth_ = -1;
    int top_ = 0;
    int leftScroll_ = 0;
    Fl_Scrollbar vertical_;
    Fl_Scrollbar horizontal_;
    ImageSource images_;
    LinkHandler click_;
    HoverHandler hover_;
    std::function<void()> scrolled_;
    int zoom_ = 100;
    int hoverLink_ = -1;
    std::vector<PageMatch> matches_;
    size_t current_ = 0;
    TextPoint selectionStart_;  // where it began (the anchor)
    TextPoint selectionEnd_;
    bool dragging_ = false;
    bool dragged_ = false;
};

}  // namespace gtrx
