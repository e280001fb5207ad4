/*
 * Turns a page's paragraphs into lines of placed items, then draws, scrolls, searches and selects
 * by reading those lines. layout() fills lines_ in paragraph order with y growing downwards, and
 * the binary searches over lines_ depend on that order. Lines and items hold content coordinates
 * and indices into content_, so drawing subtracts top_ and leftScroll_ while mouse handling adds
 * them back. The page itself is held by pointer and has to outlive its use here. laidOutWidth_
 * records the width the lines were made for; draw() and resize() lay out again when it differs
 * from the present one.
 */
#include "viewer/text_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace gtrx {
namespace {

constexpr int kMargin = 14;
constexpr int kTwipsPerPixel = 15;  // 96 pixels to the inch
constexpr int kTabStop = 48;        // half an inch
constexpr int kCellGap = 16;        // between a table's columns
constexpr int kRecordSpace = 8;
constexpr int kHeadingSpace = 10;
constexpr int kRuleHeight = 14;
constexpr int kNotePadding = 6;
// The side of the square that stands in for an image imageOf() cannot give. Measuring, table
// layout and drawing all use it, so they agree on the room it takes.
constexpr int kMissingImageSize = 24;
constexpr int kWheelStep = 48;
constexpr int kArrowStep = 24;
// The most bytes of text measured or drawn in one call: one request to the
// X server must stay within its limit however long a word is.
constexpr uint32_t kMaxPieceBytes = 256;

// FLTK colours: red, green and blue in the top three bytes. The low byte is for an index into
// FLTK's colour table and stays zero here.
constexpr Fl_Color kPaper = 0xFFFFFF00;
constexpr Fl_Color kInk = 0x20202000;
constexpr Fl_Color kJumpLink = 0x1A0DAB00;
constexpr Fl_Color kProgramLink = 0x6A1B9A00;
constexpr Fl_Color kDeadLink = 0x80808000;
constexpr Fl_Color kNoteBackground = 0xFFF8DC00;
constexpr Fl_Color kNoteBar = 0xC9B98800;
constexpr Fl_Color kRule = 0xB0B0B000;
constexpr Fl_Color kFound = 0xFFE06600;
constexpr Fl_Color kSelection = 0xB4CCF000;
constexpr Fl_Color kCurrentMatch = 0xFF963200;

// FLTK numbers the four styles of a family in a row, so bold and italic can be added to the plain
// face: bold italic Courier is FL_COURIER + FL_BOLD + FL_ITALIC.
Fl_Font FontOf(const TextStyle& style) {
    Fl_Font base = style.face == FontFace::Mono    ? FL_COURIER
                   : style.face == FontFace::Serif ? FL_TIMES
                                                   : FL_HELVETICA;
    return base + (style.bold ? FL_BOLD : 0) + (style.italic ? FL_ITALIC : 0);
}

// Rounds towards zero: 720 twips give 48 pixels, 10 give 0. The zoom plays no part, so indents and
// line widths stay the same while the text grows.
int Pixels(int twips) {
    return twips / kTwipsPerPixel;
}

// In UTF-8 the second and later bytes of a character have the form 10xxxxxx, so an offset is a
// character's start when its byte fails this test.
bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where the piece of text from start ends: the end of its run of spaces or
// of other characters, at most kMaxPieceBytes on, never inside a character.
uint32_t PieceEnd(const std::string& text, uint32_t start, uint32_t end) {
    // Reads text[start], so the range must not be empty. In "ab  cd" the pieces are "ab", the two
    // spaces and "cd".
    bool space = text[start] == ' ';
    uint32_t limit = std::min(end, start + kMaxPieceBytes);
    uint32_t i = start + 1;
    while (i < limit && (text[i] == ' ') == space) {
        ++i;
    }
    // Only a cut at the byte limit can land inside a character; a run that ended by itself stops
    // at a character's start and is left as it is. At least one byte is kept, so callers that loop
    // over pieces move on.
    while (i < end && i > start + 1 && IsContinuationByte(text[i])) {
        --i;
    }
    return i;
}

// Measures in whatever font is current, so useFont() has to come first. The fraction of a pixel is
// dropped.
int TextWidth(const std::string& text, uint32_t start, uint32_t end) {
    return static_cast<int>(fl_width(text.data() + start, static_cast<int>(end - start)));
}

// The end of the longest part of [start, end) that is at most room wide,
// at a character's end; start when not even one character fits.
uint32_t FittingEnd(const std::string& text, uint32_t start, uint32_t end, int room) {
    uint32_t low = start;  // fits
    // Taken for granted and never measured, so callers must know that the whole range is wider
    // than room. If it did fit, the last character would still be left out.
    uint32_t high = end;   // does not fit
    while (high - low > 1) {
        uint32_t middle = low + (high - low) / 2;
        while (middle > low && IsContinuationByte(text[middle])) {
            --middle;
        }
        if (middle == low) {
            // Stepping back reached low, so the character there spans the middle; the next
            // boundary after it is tried instead. When that is high, no boundary lies between the
            // two and the search is over. Without this, low would be tested again for ever.
            middle = low + 1;
            while (middle < high && IsContinuationByte(text[middle])) {
                ++middle;
            }
            if (middle == high) {
                break;
            }
        }
        (TextWidth(text, start, middle) <= room ? low : high) = middle;
    }
    return low;
}

// The end of the character that starts at start.
uint32_t CharacterEnd(const std::string& text, uint32_t start, uint32_t end) {
    uint32_t i = start + 1;
    while (i < end && IsContinuationByte(text[i])) {
        ++i;
    }
    return i;
}

}  // namespace

// Fl_Group's constructor makes this the current group, so the two bars, built as members right
// after it, become its children by themselves.
TextView::TextView(int x, int y, int w, int h)
    : Fl_Group(x, y, w, h),
      vertical_(x + w - Fl::scrollbar_size(), y, Fl::scrollbar_size(), h),
      horizontal_(x, y + h - Fl::scrollbar_size(), w - Fl::scrollbar_size(), Fl::scrollbar_size()) {
    box(FL_FLAT_BOX);
    color(kPaper);
    vertical_.callback(ScrollbarMoved, this);
    horizontal_.type(FL_HORIZONTAL);
    horizontal_.callback(ScrollbarMoved, this);
    horizontal_.hide();
    // Closes the group, so that widgets created later are not added to this view.
    end();
}

void TextView::setHandlers(ImageSource images, LinkHandler click, HoverHandler hover) {
    // Each handler may be empty: all three are tested before they are called.
    images_ = std::move(images);
    click_ = std::move(click);
    hover_ = std::move(hover);
}

void TextView::useFont(const TextStyle& style) const {
    // Points to pixels at 96 to the inch, times the zoom in percent: 12 points at 100 are 12 * 4 *
    // 100 / 300 = 16 pixels, and 10 points at 150 are 20. The result is at least 1, however small
    // the zoom.
    fl_font(FontOf(style), std::max(1, style.points * 4 * zoom_ / 300));
}

void TextView::setZoom(int percent) {
    // Has to be read before layout(), since it is found from the old lines and the old top_.
    size_t paragraph = topParagraph();
    zoom_ = percent;
    // A new zoom leaves the width as it was, so the lines must be marked stale by hand. With no
    // page set, the next draw() lays out.
    laidOutWidth_ = -1;
    if (content_) {
        layout();
        scrollToParagraph(paragraph);
    }
    redraw();
}

void TextView::setContent(const PageContent* content) {
    content_ = content;
    // Matches and selection are positions in the old page's paragraphs and mean nothing in the new
    // one. A null content is allowed and gives a view without lines.
    matches_.clear();
    current_ = 0;
    selectionStart_ = selectionEnd_ = {};
    dragging_ = false;
    top_ = 0;
    leftScroll_ = 0;
    laidOutWidth_ = -1;
    layout();
    redraw();
}

int TextView::textWidth() const {
    // Room for the vertical bar is always kept free, so line breaks do not depend on how tall the
    // page turns out.
    return w() - Fl::scrollbar_size();
}

void TextView::resize(int x, int y, int w, int h) {
    // Fl_Widget's resize is called rather than Fl_Group's, which would scale the children in
    // proportion; the bars keep their thickness and are placed by hand below.
    Fl_Widget::resize(x, y, w, h);
    vertical_.resize(x + w - Fl::scrollbar_size(), y, Fl::scrollbar_size(), h);
    horizontal_.resize(x, y + h - Fl::scrollbar_size(), w - Fl::scrollbar_size(),
                       Fl::scrollbar_size());
    if (content_ && laidOutWidth_ != textWidth()) {
        // Keep the paragraph at the top where it was.
        size_t paragraph = topParagraph();
        layout();
        scrollToParagraph(paragraph);
    }
}

void TextView::layout() {
    lines_.clear();
    contentWidth_ = 0;
    int y = kMargin;
    if (content_) {
        // y is handed on by reference: each paragraph starts where the one before it left off,
        // which keeps lines_ sorted.
        for (size_t p = 0; p < content_->paragraphs.size(); ++p) {
            layoutParagraph(p, y);
        }
    }
    contentHeight_ = y + kMargin;
    laidOutWidth_ = textWidth();
    updateScrollbars();
}

// Breaks one paragraph into lines at spaces, keeping within its line width
// (the window's, unless the paragraph sets one).
void TextView::layoutParagraph(size_t index, int& y) {
    const Paragraph& p = content_->paragraphs[index];
    if (p.kind == Paragraph::Kind::Rule) {
        // A rule is a line without items, so code that reads a line's items has to allow for none.
        // drawLine() draws it across the middle of this height.
        lines_.push_back({index, y, kRuleHeight, 0, kMargin, textWidth() - kMargin, {}});
        y += kRuleHeight;
        return;
    }
    if (p.runs.empty()) {
        // A paragraph without runs leaves no line at all, so not every paragraph index occurs in
        // lines_.
        return;
    }
    bool note = p.kind == Paragraph::Kind::Note;
    int padding = note ? kNotePadding : 0;
    int left = kMargin + padding + std::max(0, Pixels(p.left));
    // A line width set by the paragraph may reach past the window, which brings up the horizontal
    // bar. Otherwise at least 40 pixels are left for text, however narrow the window or wide the
    // indents.
    int limit =
        p.lineWidth > 0
            ? left + Pixels(p.lineWidth)
            : std::max(left + 40, textWidth() - kMargin - padding - std::max(0, Pixels(p.right)));
    if (p.runs.front().style.points > 12) {
        y += kHeadingSpace;
    }
    y += padding;
    Line line{index, y, 0, 0, left - padding, limit + padding, {}};
    // A negative firstLine hangs to the left of the other lines but stops at the margin. With left
    // at 720 twips and firstLine at -360, the lines start at 14 + 48 = 62 and the first one at 38.
    int x = std::max(kMargin + padding, left + Pixels(p.firstLine));
    TableLayout table = layoutTables(p);
    // True once the line holds text other than spaces, or an image; spaces and tabs do not count.
    // A line without words is not ended early to make room.
    bool lineHasWords = false;
    bool wrapped = false;  // the line began where a long one was broken
    constexpr size_t kNoWord = static_cast<size_t>(-1);
    // An index into line.items, not into the text. It outlives the end of a run, so a word whose
    // letters change style midway is still moved as one.
    size_t wordStart = kNoWord;  // first item of the word being placed

    // Sets the height and alignment of the line being filled, stores it and starts the next one at
    // left. It measures in the fonts of the line's items, so a caller that goes on measuring text
    // has to call useFont() again.
    auto finishLine = [&](const TextStyle& emptyStyle, bool wrapping) {
        int ascent = 0;
        int descent = 0;
        for (const Item& item : line.items) {
            const TextRun& run = p.runs[item.run];
            if (run.kind == TextRun::Kind::Object) {
                Fl_Image* image = imageOf(run);
                // An image stands on the baseline: it raises the ascent and adds nothing below.
                ascent = std::max(ascent, image ? image->h() : kMissingImageSize);
                continue;
            }
            useFont(run.style);
            ascent = std::max(ascent, fl_height() - fl_descent());
            descent = std::max(descent, fl_descent());
        }
        // A line without items, such as one made by two breaks in a row, gets the height of the
        // style passed in.
        if (ascent == 0) {
            useFont(emptyStyle);
            ascent = fl_height() - fl_descent();
            descent = fl_descent();
        }
        line.ascent = ascent;
        line.height = ascent + descent;
        // Spaces at the end of a line take no room.
        int used = 0;
        // PieceEnd() never mixes spaces with other characters, so an item that starts with a space
        // is spaces throughout.
        for (const Item& item : line.items) {
            if (p.runs[item.run].kind != TextRun::Kind::Text || p.text[item.start] != ' ') {
                used = item.x + item.width;
            }
        }
        // used is a position in the content, not a width, so limit - used is the free room at the
        // right. With limit 486 and used 400, a centred line moves by 43 and a right-aligned one
        // by 86. A line that runs past limit would give a negative shift and stays where it is.
        int shift = p.justify == 1 ? (limit - used) / 2 : p.justify == 2 ? limit - used : 0;
        for (Item& item : line.items) {
            item.x += std::max(0, shift);
        }
        contentWidth_ = std::max(contentWidth_, used + kMargin);
        y += line.height;
        lines_.push_back(std::move(line));
        line = Line{index, y, 0, 0, left - padding, limit + padding, {}};
        x = left;
        lineHasWords = false;
        // Set only for a line begun because the last one was full. After a break in the text it is
        // false, and leading spaces are kept as indentation.
        wrapped = wrapping;
        wordStart = kNoWord;
    };
    auto place = [&](size_t run, uint32_t start, uint32_t end, int width) {
        line.items.push_back({run, start, end, x, width});
        x += width;
    };
    // Moves the word being placed (its parts in other styles included) to a
    // new line.
    auto wrapWord = [&](const TextStyle& style) {
        // The items are copied out first because finishLine() aligns and moves away whatever the
        // line still holds. Their widths stay valid; only x is set anew. wordStart must name an
        // item when this is called.
        std::vector<Item> word(line.items.begin() + wordStart, line.items.end());
        line.items.erase(line.items.begin() + wordStart, line.items.end());
        finishLine(style, true);
        for (Item& item : word) {
            item.x = x;
            x += item.width;
            line.items.push_back(item);
        }
        lineHasWords = !word.empty();
        wordStart = word.empty() ? kNoWord : 0;
    };

    for (size_t r = 0; r < p.runs.size(); ++r) {
        const TextRun& run = p.runs[r];
        switch (run.kind) {
            case TextRun::Kind::LineBreak:
                finishLine(run.style, false);
                continue;
            case TextRun::Kind::Tab: {
                // A hanging first line's tab goes to left. Other tabs go to the next multiple of
                // 48 beyond x, never to x itself: with left 14 and x 70 the stop is 14 + (56 / 48
                // + 1) * 48 = 110.
                int stop = x < left ? left : left + ((x - left) / kTabStop + 1) * kTabStop;
                if (table.stops[r] >= 0) {
                    // Never behind the present position, so the tab's width cannot be negative.
                    stop = std::max(x, left + table.stops[r]);
                }
                place(r, run.start, run.end, stop - x);
                wordStart = kNoWord;
                continue;
            }
            case TextRun::Kind::Object: {
                Fl_Image* image = imageOf(run);
                int width = image ? image->w() : kMissingImageSize;
                // An image wider than the line is not moved when no word stands before it, as a
                // new line would give it no more room. It then runs past limit and widens the
                // content.
                if (lineHasWords && x + width > limit) {
                    finishLine(run.style, true);
                }
                place(r, run.start, run.end, width);
                lineHasWords = true;
                wordStart = kNoWord;
                continue;
            }
            case TextRun::Kind::Text:
                break;
        }
        useFont(run.style);
        uint32_t i = run.start;
        while (i < run.end) {
            bool space = p.text[i] == ' ';
            uint32_t j = PieceEnd(p.text, i, run.end);
            if (space && wrapped && !lineHasWords) {
                i = j;  // no spaces at the start of a wrapped line
                continue;
            }
            int width = TextWidth(p.text, i, j);
            // Spaces may run past limit, since they take no room at a line's end. Text in table
            // rows is never broken, as that would pull the columns apart.
            if (!space && x + width > limit && !table.rows[r]) {
                int wordWidth = wordStart == kNoWord ? 0 : x - line.items[wordStart].x;
                // The parts of the word already placed count too. Only when the whole, this piece
                // included, fits on a line of its own is the word moved rather than broken.
                if (lineHasWords && wordWidth + width <= limit - left) {
                    // With no word begun, this piece starts one and the line simply ends before
                    // it. Parts already placed are taken along by wrapWord(). A word that opens
                    // the line (wordStart 0) stays, as moving it would leave an empty line behind.
                    if (wordStart == kNoWord) {
                        finishLine(run.style, true);
                    } else if (wordStart > 0) {
                        wrapWord(run.style);
                    }
                    useFont(run.style);
                } else {
                    // Wider than a line: broken where it overflows.
                    uint32_t fit = FittingEnd(p.text, i, j, limit - x);
                    // Nothing fits beside what is already there, so the same piece is tried again
                    // on a fresh line. That line has no items, so this branch cannot repeat for
                    // it.
                    if (fit == i && !line.items.empty()) {
                        finishLine(run.style, true);
                        useFont(run.style);
                        continue;
                    }
                    // Not even one character fits on an empty line. One is placed all the same, or
                    // i would never advance.
                    if (fit == i) {
                        fit = CharacterEnd(p.text, i, j);
                    }
                    place(r, i, fit, TextWidth(p.text, i, fit));
                    finishLine(run.style, true);
                    useFont(run.style);
                    i = fit;
                    continue;
                }
            }
            if (!space && wordStart == kNoWord) {
                wordStart = line.items.size();
            } else if (space) {
                wordStart = kNoWord;
            }
            place(r, i, j, width);
            lineHasWords = lineHasWords || !space;
            i = j;
        }
    }
    // A paragraph that ends in a break has nothing left here, so it gets no extra blank line.
    if (!line.items.empty()) {
        finishLine(p.runs.back().style, false);
    }
    y += padding + (note || p.endsRecord ? kRecordSpace : 0);
}

// Lines of tab-parted cells that follow each other make a table: each tab
// stops where the widest cell of its column (in any of those lines) ends.
// A hanging indent's tab (a list item's) stays an ordinary one.
TextView::TableLayout TextView::layoutTables(const Paragraph& p) {
    TableLayout table;
    // Both lists have one entry per run. A stop of -1 marks a tab that belongs to no table.
    table.stops.assign(p.runs.size(), -1);
    table.rows.assign(p.runs.size(), false);
    if (p.firstLine < 0) {
        return table;
    }
    struct Row {
        size_t first;
        size_t end;
        std::vector<int> cells;  // widths
    };
    std::vector<Row> rows;
    size_t start = 0;
    // Runs one step past the last run, so the end of the paragraph closes the last row as a break
    // would.
    for (size_t r = 0; r <= p.runs.size(); ++r) {
        if (r < p.runs.size() && p.runs[r].kind != TextRun::Kind::LineBreak) {
            continue;
        }
        // A row starts with one cell and each tab opens another, so two tabs make three cells even
        // when some are empty.
        Row row{start, r, {0}};
        for (size_t i = start; i < r; ++i) {
            const TextRun& run = p.runs[i];
            if (run.kind == TextRun::Kind::Tab) {
                row.cells.push_back(0);
            } else if (run.kind == TextRun::Kind::Object) {
                Fl_Image* image = imageOf(run);
                row.cells.back() += image ? image->w() : kMissingImageSize;
            } else {
                useFont(run.style);
                for (uint32_t at = run.start; at < run.end;) {
                    uint32_t end = std::min(run.end, at + kMaxPieceBytes);
                    while (end < run.end && IsContinuationByte(p.text[end])) {
                        --end;
                    }
                    row.cells.back() += TextWidth(p.text, at, end);
                    at = end;
                }
            }
        }
        rows.push_back(std::move(row));
        start = r + 1;
    }
    for (size_t first = 0; first < rows.size();) {
        size_t end = first;
        std::vector<int> columns;
        // A table is a stretch of rows with a tab in each; a row without one ends it. A later
        // stretch in the same paragraph gets columns of its own.
        while (end < rows.size() && rows[end].cells.size() > 1) {
            for (size_t c = 0; c < rows[end].cells.size(); ++c) {
                columns.resize(std::max(columns.size(), c + 1), 0);
                // Rows may differ in their number of cells; each column is as wide as its widest
                // cell plus the gap. Rows with cells of 30 and 50 and of 45 and 20 pixels give
                // columns of 61 and 66, so the tab in both rows stops at 61.
                columns[c] = std::max(columns[c], rows[end].cells[c] + kCellGap);
            }
            ++end;
        }
        for (size_t row = first; row < end; ++row) {
            int at = 0;
            size_t column = 0;
            for (size_t i = rows[row].first; i < rows[row].end; ++i) {
                // Marks every run of the row, which keeps layoutParagraph() from wrapping its
                // text.
                table.rows[i] = true;
                if (p.runs[i].kind == TextRun::Kind::Tab) {
                    // Stops are running sums from the left edge. A row has one tab fewer than
                    // cells, so column stays within columns.
                    at += columns[column++];
                    table.stops[i] = at;
                }
            }
        }
        // A row that starts no table is stepped over by itself; otherwise the loop would stay on
        // it.
        first = end == first ? first + 1 : end;
    }
    return table;
}

Fl_Image* TextView::imageOf(const TextRun& run) {
    // Null when there is no image source or it has no image for the object; callers then use the
    // placeholder's size.
    return images_ ? images_(run.object) : nullptr;
}

void TextView::updateScrollbars() {
    int viewHeight = h();
    bool wide = contentWidth_ > textWidth();
    // The horizontal bar covers the bottom of the view, so its height has to come off before the
    // vertical range is worked out.
    if (wide) {
        horizontal_.show();
        viewHeight -= Fl::scrollbar_size();
    } else {
        horizontal_.hide();
        leftScroll_ = 0;
    }
    // The one place where top_ is brought into range, which lets callers ask for a position before
    // the start or past the end. With 1000 pixels of content in a view of 400, a top of 1000
    // becomes 600; content shorter than the view gives 0.
    top_ = std::clamp(top_, 0, std::max(0, contentHeight_ - viewHeight));
    vertical_.value(top_, viewHeight, 0, std::max(contentHeight_, viewHeight));
    vertical_.linesize(kArrowStep);
    horizontal_.value(leftScroll_, textWidth(), 0, std::max(contentWidth_, textWidth()));
}

void TextView::setScrollTop(int top) {
    top_ = top;
    updateScrollbars();
    redraw();
    if (scrolled_) {
        scrolled_();
    }
}

void TextView::scrollBy(int pixels) {
    setScrollTop(top_ + pixels);
}

void TextView::scrollToParagraph(size_t paragraph) {
    for (const Line& line : lines_) {
        // Later paragraphs count as well, because an empty one has no line; the next line after it
        // is shown instead.
        if (line.paragraph >= paragraph) {
            setScrollTop(line.y - kMargin / 2);
            return;
        }
    }
    setScrollTop(contentHeight_);
}

void TextView::ScrollbarMoved(Fl_Widget*, void* data) {
    auto* view = static_cast<TextView*>(data);
    // The bars already hold the new positions, so they are only read here and not set again
    // through setScrollTop().
    view->top_ = view->vertical_.value();
    view->leftScroll_ = view->horizontal_.value();
    view->redraw();
    if (view->scrolled_) {
        view->scrolled_();
    }
}

void TextView::draw() {
    // Catches lines that are missing or were made for another width. It must come first, since
    // layout() may show or hide the horizontal bar, on which viewHeight depends.
    if (laidOutWidth_ != textWidth()) {
        layout();
    }
    int viewHeight = h() - (horizontal_.visible() ? Fl::scrollbar_size() : 0);
    fl_push_clip(x(), y(), textWidth(), viewHeight);
    fl_color(kPaper);
    fl_rectf(x(), y(), textWidth(), viewHeight);
    int originX = x() - leftScroll_;
    int originY = y() - top_;
    auto first =
        std::lower_bound(lines_.begin(), lines_.end(), top_,
                         [](const Line& line, int top) { return line.y + line.height < top; });
    // Starts at the first line that reaches down to top_ and stops below the view, so the cost
    // depends on what is visible and not on the page's length.
    for (auto line = first; line != lines_.end() && line->y < top_ + viewHeight; ++line) {
        drawLine(*line, originX, originY);
    }
    fl_pop_clip();
    // This replaces Fl_Group's own draw(), so the bars have to be drawn here, after the text's
    // clip is gone.
    draw_child(vertical_);
    if (horizontal_.visible()) {
        draw_child(horizontal_);
        fl_color(FL_BACKGROUND_COLOR);
        fl_rectf(x() + textWidth(), y() + h() - Fl::scrollbar_size(), Fl::scrollbar_size(),
                 Fl::scrollbar_size());
    }
}

void TextView::drawLine(const Line& line, int originX, int originY) {
    // line must be an element of lines_ and not a copy: the note box below looks at its neighbours
    // through its address.
    const Paragraph& p = content_->paragraphs[line.paragraph];
    int top = originY + line.y;
    if (p.kind == Paragraph::Kind::Rule) {
        fl_color(kRule);
        fl_line_style(FL_SOLID, 1);
        fl_line(originX + line.left, top + line.height / 2, originX + line.right,
                top + line.height / 2);
        return;
    }
    if (p.kind == Paragraph::Kind::Note) {
        // The box reaches the paragraph's padding above its first line and
        // below its last.
        bool firstLine = &line == &lines_.front() || (&line - 1)->paragraph != line.paragraph;
        // Lines within a note touch each other, so their boxes join into one; only the outer two
        // are extended.
        bool lastLine = &line == &lines_.back() || (&line + 1)->paragraph != line.paragraph;
        int boxTop = top - (firstLine ? kNotePadding : 0);
        int boxBottom = top + line.height + (lastLine ? kNotePadding : 0);
        fl_color(kNoteBackground);
        fl_rectf(originX + line.left, boxTop, line.right - line.left, boxBottom - boxTop);
        fl_color(kNoteBar);
        fl_rectf(originX + line.left, boxTop, 3, boxBottom - boxTop);
    }
    for (const Item& item : line.items) {
        int itemX = originX + item.x;
        if (itemX + item.width >= x() && itemX <= x() + textWidth()) {
            drawItem(p, line, item, itemX, top + line.ascent);
        }
    }
}

void TextView::drawItem(const Paragraph& p, const Line& line, const Item& item, int x,
                        int baseline) {
    const TextRun& run = p.runs[item.run];
    // Images return early and show neither selection nor match colours.
    if (run.kind == TextRun::Kind::Object) {
        Fl_Image* image = imageOf(run);
        if (image) {
            image->draw(x, baseline - image->h());
        } else {
            fl_color(kRule);
            fl_rect(x, baseline - kMissingImageSize, kMissingImageSize, kMissingImageSize);
        }
        if (run.border.present && run.border.width > 0) {
            fl_color(fl_rgb_color(run.border.red, run.border.green, run.border.blue));
            // A border thinner than one pixel, such as 10 twips, is still drawn one pixel wide.
            int width = std::max(1, Pixels(run.border.width));
            int h = image ? image->h() : kMissingImageSize;
            fl_line_style(FL_SOLID, width);
            fl_rect(x, baseline - h, item.width, h);
            fl_line_style(0);
        }
        return;
    }
    useFont(run.style);
    const char* text = p.text.data() + item.start;
    int length = static_cast<int>(item.end - item.start);
    // The anchor lies after the end when the selection was dragged upwards, so the two are put in
    // order first.
    auto [first, last] = std::minmax(selectionStart_, selectionEnd_);
    TextPoint itemStart{line.paragraph, item.start};
    TextPoint itemEnd{line.paragraph, item.end};
    if (first < itemEnd && itemStart < last) {
        // Clipped to the item, both ends lie in this paragraph and their offsets can be used
        // alone. A selection from paragraph 3 to 5 thus covers an item of paragraph 4 from its
        // start to its end.
        uint32_t from = std::max(first, itemStart).offset;
        uint32_t to = std::min(last, itemEnd).offset;
        int before = static_cast<int>(fl_width(text, static_cast<int>(from - item.start)));
        int width =
            run.kind == TextRun::Kind::Tab
                ? item.width
                : static_cast<int>(fl_width(p.text.data() + from, static_cast<int>(to - from)));
        fl_color(kSelection);
        fl_rectf(x + before, baseline - fl_height() + fl_descent(), width, fl_height());
    }
    // Painted after the selection and before the text, so a match stays visible inside a selection
    // and the letters stay on top of both.
    for (size_t m = firstMatchFrom(line.paragraph);
         m < matches_.size() && matches_[m].paragraph == line.paragraph; ++m) {
        const PageMatch& match = matches_[m];
        if (match.start >= item.end || match.end <= item.start) {
            continue;
        }
        uint32_t from = std::max(match.start, item.start);
        uint32_t to = std::min(match.end, item.end);
        int before = static_cast<int>(fl_width(text, static_cast<int>(from - item.start)));
        int width = static_cast<int>(fl_width(p.text.data() + from, static_cast<int>(to - from)));
        fl_color(m == current_ ? kCurrentMatch : kFound);
        fl_rectf(x + before, baseline - fl_height() + fl_descent(), width, fl_height());
    }
    const PageLink* link = run.link >= 0 ? &content_->links[run.link] : nullptr;
    Fl_Color ink = !link ? kInk : link->program ? kProgramLink : link->dead ? kDeadLink : kJumpLink;
    // A tab has shown its selection by now; it gets no ink and no underline.
    if (run.kind == TextRun::Kind::Tab) {
        return;
    }
    fl_color(ink);
    fl_draw(text, length, x, baseline);
    if (run.style.underline || link) {
        // A link that leads nowhere is underlined with dots.
        fl_line_style(link && link->dead ? FL_DOT : FL_SOLID, 1);
        fl_line(x, baseline + 1, x + item.width, baseline + 1);
        fl_line_style(0);
    }
}

// Returns the link index of the run under the mouse, or a negative number for a run without a
// link, a gap or empty space.
int TextView::linkAt(int mouseX, int mouseY) const {
    int contentX = mouseX - x() + leftScroll_;
    int contentY = mouseY - y() + top_;
    for (const Line& line : lines_) {
        if (contentY < line.y || contentY >= line.y + line.height) {
            continue;
        }
        for (const Item& item : line.items) {
            if (contentX >= item.x && contentX < item.x + item.width) {
                return content_->paragraphs[line.paragraph].runs[item.run].link;
            }
        }
        return -1;
    }
    return -1;
}

int TextView::handle(int event) {
    // The bars get each event first. Move and enter go on even when a bar took them, so that the
    // hover state below is kept up to date.
    if (Fl_Group::handle(event) && event != FL_MOVE && event != FL_ENTER) {
        return 1;
    }
    switch (event) {
        case FL_FOCUS:
        case FL_UNFOCUS:
        case FL_ENTER:
            return 1;
        case FL_MOVE:
        case FL_LEAVE: {
            // Leaving the view counts as being over no link, which resets the cursor and tells
            // hover_.
            int link = event == FL_MOVE && content_ ? linkAt(Fl::event_x(), Fl::event_y()) : -1;
            if (link != hoverLink_) {
                hoverLink_ = link;
                window()->cursor(link >= 0 ? FL_CURSOR_HAND : FL_CURSOR_DEFAULT);
                if (hover_) {
                    hover_(link);
                }
            }
            return 1;
        }
        case FL_PUSH:
            take_focus();
            if (content_ && Fl::event_button() == FL_LEFT_MOUSE) {
                TextPoint point = pointAt(Fl::event_x(), Fl::event_y());
                // A plain press puts both ends at the mouse, which empties the selection; with
                // Shift the old anchor stays and only the end moves.
                select(Fl::event_state(FL_SHIFT) ? selectionStart_ : point, point);
                dragging_ = true;
                // With Shift held, the press counts as a drag at once, so the release copies the
                // extended selection instead of opening a link.
                dragged_ = Fl::event_state(FL_SHIFT) != 0;
            }
            return 1;
        case FL_DRAG:
            if (dragging_) {
                int viewHeight = h() - (horizontal_.visible() ? Fl::scrollbar_size() : 0);
                // Beyond the top or bottom edge each drag event scrolls one step. That comes
                // before pointAt(), which then finds the text at the new position.
                if (Fl::event_y() < y()) {
                    scrollBy(-kArrowStep);
                } else if (Fl::event_y() > y() + viewHeight) {
                    scrollBy(kArrowStep);
                }
                select(selectionStart_, pointAt(Fl::event_x(), Fl::event_y()));
                dragged_ = dragged_ || hasSelection();
            }
            return 1;
        case FL_RELEASE: {
            if (!dragging_) {
                return 1;
            }
            dragging_ = false;
            // A drag that ends with nothing selected is treated as a click.
            if (dragged_ && hasSelection()) {
                // 0 is the selection buffer, pasted with the middle button on X11; Ctrl+C uses 1,
                // the clipboard.
                copySelection(0);
                return 1;
            }
            int link = content_ ? linkAt(Fl::event_x(), Fl::event_y()) : -1;
            if (link >= 0 && click_) {
                click_(link);
            }
            return 1;
        }
        case FL_MOUSEWHEEL:
            scrollBy(Fl::event_dy() * kWheelStep);
            return 1;
        case FL_KEYBOARD:
            // Has to come before the scrolling keys, or Shift+Up and Shift+Down would scroll
            // instead of selecting.
            if (handleKey()) {
                return 1;
            }
            switch (Fl::event_key()) {
                case FL_Up:
                    scrollBy(-kArrowStep);
                    return 1;
                case FL_Down:
                    scrollBy(kArrowStep);
                    return 1;
                case FL_Page_Up:
                    // Two arrow steps less than the view's height, so 48 pixels of the old view
                    // stay in sight.
                    scrollBy(-(h() - kArrowStep * 2));
                    return 1;
                case FL_Page_Down:
                case ' ':
                    scrollBy(h() - kArrowStep * 2);
                    return 1;
                case FL_Home:
                    setScrollTop(0);
                    return 1;
                case FL_End:
                    setScrollTop(contentHeight_);
                    return 1;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}

// Selection keys: Ctrl+A, Ctrl+C, Shift+Up, Shift+Down.
bool TextView::handleKey() {
    int key = Fl::event_key();
    if (Fl::event_state(FL_CTRL) && key == 'a') {
        selectAll();
        return true;
    }
    if (Fl::event_state(FL_CTRL) && (key == 'c' || key == FL_Insert)) {
        copySelection(1);
        return true;
    }
    if (content_ && Fl::event_state(FL_SHIFT) && (key == FL_Up || key == FL_Down)) {
        if (!hasSelection()) {
            // With nothing selected, the keyboard starts at the paragraph at the top of the view.
            // After that only the end moves and the anchor stays.
            selectionStart_ = selectionEnd_ = {topParagraph(), 0};
        }
        select(selectionStart_, lineStep(selectionEnd_, key == FL_Down));
        return true;
    }
    return false;
}

void TextView::select(TextPoint anchor, TextPoint end) {
    // The anchor stays put while the end follows the mouse or keys, so either may come first in
    // the text.
    selectionStart_ = anchor;
    selectionEnd_ = end;
    redraw();
}

void TextView::selectAll() {
    if (content_) {
        select({}, PageEnd(*content_));
    }
}

void TextView::clearSelection() {
    select({}, {});
}

std::string TextView::selectedText() const {
    return content_ && hasSelection() ? PageText(*content_, selectionStart_, selectionEnd_) : "";
}

void TextView::copySelection(int clipboard) const {
    std::string text = selectedText();
    // An empty selection leaves what was copied before untouched.
    if (!text.empty()) {
        Fl::copy(text.data(), static_cast<int>(text.size()), clipboard);
    }
}

TextPoint TextView::pointAt(int mouseX, int mouseY) const {
    int contentX = mouseX - x() + leftScroll_;
    int contentY = mouseY - y() + top_;
    // Finds the first line whose bottom lies below the point. A point above the first line, or in
    // the space between two paragraphs, so belongs to the line that follows.
    auto line = std::lower_bound(
        lines_.begin(), lines_.end(), contentY,
        [](const Line& candidate, int y) { return candidate.y + candidate.height <= y; });
    if (line == lines_.end()) {
        return content_ ? PageEnd(*content_) : TextPoint{};
    }
    const Paragraph& p = content_->paragraphs[line->paragraph];
    for (const Item& item : line->items) {
        if (contentX >= item.x + item.width) {
            continue;
        }
        // Left of the item, or on a tab or image, which cannot be split, the point is the item's
        // start.
        if (contentX <= item.x || p.runs[item.run].kind != TextRun::Kind::Text) {
            return {line->paragraph, item.start};
        }
        useFont(p.runs[item.run].style);
        // contentX is left of the item's right edge here, which is what FittingEnd() needs. The
        // result is the boundary at or before the mouse: with letters 10 pixels wide, a click 27
        // pixels in gives the offset after the second one.
        uint32_t fit = FittingEnd(p.text, item.start, item.end, contentX - item.x);
        return {line->paragraph, fit};
    }
    if (!line->items.empty()) {
        return {line->paragraph, line->items.back().end};
    }
    // An empty line: where the next one of its paragraph starts.
    for (auto next = line + 1; next != lines_.end() && next->paragraph == line->paragraph; ++next) {
        if (!next->items.empty()) {
            return {line->paragraph, next->items.front().start};
        }
    }
    return {line->paragraph, static_cast<uint32_t>(p.text.size())};
}

TextPoint TextView::lineStep(TextPoint point, bool down) const {
    size_t at = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.paragraph < point.paragraph ||
            (line.paragraph == point.paragraph &&
             (line.items.empty() || line.items.front().start <= point.offset))) {
            at = i;
        }
    }
    // On the first line, up stays there. Down from the last line gives an index past the end,
    // which becomes the end of the page below; so does a page without lines.
    size_t target = down ? std::min(at + 1, lines_.size()) : (at > 0 ? at - 1 : 0);
    if (target >= lines_.size()) {
        return PageEnd(*content_);
    }
    const Line& line = lines_[target];
    uint32_t offset = line.items.empty() ? 0 : line.items.front().start;
    if (line.items.empty() && target > 0 && lines_[target - 1].paragraph == line.paragraph &&
        !lines_[target - 1].items.empty()) {
        // An empty line has no item to take an offset from, so it is counted from the line above,
        // with one byte for the break: if that line ends at 12, this one is at 13.
        offset = lines_[target - 1].items.back().end + 1;
    }
    return {line.paragraph, offset};
}

void TextView::setMatches(std::vector<PageMatch> matches) {
    // Matches must come sorted by paragraph, as firstMatchFrom() does a binary search on them.
    matches_ = std::move(matches);
    // One past the last index, so no match has the current one's colour until showMatch() picks
    // one.
    current_ = matches_.size();
    redraw();
}

size_t TextView::firstMatchFrom(size_t paragraph) const {
    auto found =
        std::lower_bound(matches_.begin(), matches_.end(), paragraph,
                         [](const PageMatch& match, size_t p) { return match.paragraph < p; });
    // Equals matches_.size() when no match lies in this paragraph or a later one, so callers check
    // it before use.
    return static_cast<size_t>(found - matches_.begin());
}

size_t TextView::topParagraph() const {
    for (const Line& line : lines_) {
        // The first line with some part below the top edge, even if it is half scrolled away.
        if (line.y + line.height > top_) {
            return line.paragraph;
        }
    }
    return 0;
}

void TextView::showMatch(size_t i) {
    if (i >= matches_.size()) {
        return;
    }
    current_ = i;
    const PageMatch& match = matches_[i];
    for (const Line& line : lines_) {
        // Lines come in text order, so the first one that ends after match.start holds the match's
        // beginning. A match that runs on to further lines is shown by its first.
        if (line.paragraph == match.paragraph && !line.items.empty() &&
            line.items.back().end > match.start) {
            int viewHeight = h() - (horizontal_.visible() ? Fl::scrollbar_size() : 0);
            // Scrolls only when the line is not wholly in view, and then puts it a third of the
            // way down: with a view of 600 and the line at 1000, top becomes 800.
            if (line.y < top_ || line.y + line.height > top_ + viewHeight) {
                setScrollTop(line.y - viewHeight / 3);
            }
            int viewWidth = textWidth();
            for (const Item& candidate : line.items) {
                if (candidate.end > match.start) {
                    // Judged by the left edge of the item that holds the match's start, not by the
                    // match itself.
                    if (candidate.x < leftScroll_ || candidate.x > leftScroll_ + viewWidth) {
                        leftScroll_ = std::max(0, candidate.x - viewWidth / 3);
                        // leftScroll_ was set directly, so the bar has to be told of it here.
                        updateScrollbars();
                    }
                    break;
                }
            }
            break;
        }
    }
    redraw();
}

}  // namespace gtrx
