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
    // Shows content from its top; content must outlive its showing.
    void setContent(const PageContent* content);
    // Scrolls so that paragraph stands at the top; pixel offsets for history.
    void scrollToParagraph(size_t paragraph);
    int scrollTop() const { return top_; }
    void setScrollTop(int top);

    // Finds text (letters of either case) after the current find, or from
    // the top, and shows it; false when the page holds it no more.
    bool findNext(const std::string& utf8);
    void clearFind();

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

    void layout();
    void layoutParagraph(size_t index, int& y);
    int textWidth() const;
    void updateScrollbars();
    void drawLine(const Line& line, int originX, int originY);
    void drawItem(const Paragraph& paragraph, const Line& line, const Item& item, int x,
                  int baseline);
    Fl_Image* imageOf(const TextRun& run);
    int linkAt(int x, int y) const;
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
    int hoverLink_ = -1;
    // The last find: paragraph and bytes of its text.
    bool found_ = false;
    size_t foundParagraph_ = 0;
    uint32_t foundStart_ = 0;
    uint32_t foundEnd_ = 0;
};

}  // namespace gtrx
