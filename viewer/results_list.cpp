/*
 * Shows search hits as rows of an FLTK browser and passes the chosen one to a handler. FLTK walks
 * and draws the rows through the item methods, where an item is a pointer to a SearchHit inside
 * hits_. The selection is such a pointer too, shared by the mouse, the keyboard and moveSelection.
 * Replacing hits_ makes these pointers invalid, so setHits renews the selection and resets the
 * browser along with it.
 */
#include "viewer/results_list.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "search/word_folding.h"

namespace gtrx {
namespace {

constexpr int kPadding = 4;
constexpr int kTitleSize = 13;
constexpr int kSmallSize = 11;
constexpr int kSnippetLines = 2;
constexpr Fl_Color kMark = 0xFFE06600;
constexpr Fl_Color kHeading = 0x60606000;
constexpr Fl_Color kSelected = 0xDCE8F800;

// Leaves this font set, since fl_height measures the current one; code that draws afterwards must
// set its own.
int LineHeight(int size) {
    fl_font(FL_HELVETICA, size);
    return fl_height();
}

// Draws text within width w, cut short with "..." when it does not fit.
void DrawFitted(const std::string& text, int x, int baseline, int w) {
    std::string shown = text;
    while (!shown.empty() && fl_width(shown.c_str()) > w) {
        size_t cut = shown.size() > 8 ? shown.size() - 4 : shown.size() - 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to the
        // character's first byte and never splits it.
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        shown = shown.substr(0, cut) + "...";
        if (cut == 0) {
            break;
        }
    }
    fl_draw(shown.c_str(), x, baseline);
}

}  // namespace

ResultsList::ResultsList(int x, int y, int w, int h) : Fl_Browser_(x, y, w, h) {
    // A hold browser keeps one row selected after the mouse button is let go.
    type(FL_HOLD_BROWSER);
    box(FL_DOWN_BOX);
    color(FL_WHITE);
    has_scrollbar(VERTICAL);
}

void ResultsList::setHits(std::vector<SearchHit> hits) {
    hits_ = std::move(hits);
    // Taken after the move, as it must point into the new vector.
    selected_ = hits_.empty() ? nullptr : &hits_.front();
    // Makes the browser forget the rows it remembers, whose pointers led into the old hits.
    new_list();
    hposition(0);
    position(0);
    redraw();
}

const SearchHit* ResultsList::selected() const {
    return selected_;
}

void ResultsList::moveSelection(int step) {
    if (hits_.empty()) {
        return;
    }
    // With nothing selected, the step counts from the first hit. The result is held to the list:
    // among 5 hits, index 3 and a step of 4 end at index 4.
    long at = selected_ ? selected_ - hits_.data() : 0;
    at = std::clamp<long>(at + step, 0, static_cast<long>(hits_.size()) - 1);
    selected_ = &hits_[static_cast<size_t>(at)];
    // The selection was changed without the browser's help, so the row must be scrolled into view
    // and the list redrawn here.
    display(const_cast<SearchHit*>(selected_));
    redraw();
}

void ResultsList::openSelected() {
    if (selected_ && open_) {
        open_(*selected_);
    }
}

int ResultsList::handle(int event) {
    if (event == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
        openSelected();
        return 1;
    }
    // The browser handles the release first, so that the selection is settled before it is opened.
    // A release outside the list opens nothing.
    int handled = Fl_Browser_::handle(event);
    if (event == FL_RELEASE && Fl::event_button() == FL_LEFT_MOUSE && selected_ &&
        Fl::event_inside(this)) {
        openSelected();
    }
    return handled;
}

void* ResultsList::item_first() const {
    return hits_.empty() ? nullptr : const_cast<SearchHit*>(hits_.data());
}

// The hits lie side by side in the vector, so the next row is the next address; null tells the
// browser that the list ends.
void* ResultsList::item_next(void* item) const {
    auto* hit = static_cast<SearchHit*>(item);
    return hit + 1 < hits_.data() + hits_.size() ? hit + 1 : nullptr;
}

void* ResultsList::item_prev(void* item) const {
    auto* hit = static_cast<SearchHit*>(item);
    return hit > hits_.data() ? hit - 1 : nullptr;
}

// Every row is equally high, even when its snippet is short. The sum must match the fonts and
// steps of item_draw, or rows would overlap.
int ResultsList::item_height(void*) const {
    return 2 * kPadding + LineHeight(kTitleSize) + LineHeight(kSmallSize) +
           kSnippetLines * LineHeight(kSmallSize);
}

int ResultsList::item_width(void*) const {
    return 0;  // cut to the list's width, never scrolled sideways
}

void ResultsList::item_select(void* item, int value) {
    if (value) {
        selected_ = static_cast<SearchHit*>(item);
    } else if (selected_ == item) {
        selected_ = nullptr;
    }
}

int ResultsList::item_selected(void* item) const {
    return item == selected_;
}

void ResultsList::item_draw(void* item, int x, int y, int w, int h) const {
    const auto& hit = *static_cast<const SearchHit*>(item);
    if (&hit == selected_) {
        fl_color(kSelected);
        fl_rectf(x, y, w, h);
    }
    fl_color(0xE0E0E000);
    fl_xyline(x, y + h - 1, x + w);
    x += kPadding;
    w -= 2 * kPadding;
    y += kPadding;
    fl_font(FL_HELVETICA_BOLD, kTitleSize);
    fl_color(FL_BLACK);
    // fl_draw places text by its baseline, which lies the font's descent above the bottom of the
    // line, so the font must be set before this sum.
    DrawFitted(hit.title, x, y + fl_height() - fl_descent(), w);
    y += fl_height();
    fl_font(FL_HELVETICA, kSmallSize);
    fl_color(kHeading);
    // A heading that is missing or repeats the title gives its line to the URL.
    std::string place = hit.snippet.heading.empty() || hit.snippet.heading == hit.title
                            ? hit.url
                            : hit.snippet.heading;
    DrawFitted(place, x, y + fl_height() - fl_descent(), w);
    y += fl_height();
    drawSnippet(hit.snippet, x, y, w);
}

// The snippet word by word on up to kSnippetLines lines, marked words on a
// coloured ground.
void ResultsList::drawSnippet(const Snippet& snippet, int x, int y, int w) const {
    fl_font(FL_HELVETICA, kSmallSize);
    int height = fl_height();
    int line = 0;
    int at = x;
    const std::string& text = snippet.text;
    size_t mark = 0;
    size_t i = 0;
    while (i < text.size() && line < kSnippetLines) {
        // Searching from i + 1 leaves the space at the front of the next piece: "one two" is drawn
        // as "one" and " two".
        size_t end = text.find(' ', i + 1);
        end = end == std::string::npos ? text.size() : end;
        int width = static_cast<int>(fl_width(text.data() + i, static_cast<int>(end - i)));
        // A word wider than a whole line is still drawn when it stands first on its line; wrapping
        // it again would gain nothing.
        if (at + width > x + w && at > x) {
            if (++line == kSnippetLines) {
                break;
            }
            at = x;
            // A wrapped word loses its leading space and is measured again without it.
            if (text[i] == ' ') {
                ++i;
                continue;
            }
        }
        int baseline = y + line * height + height - fl_descent();
        // Marks that end before this piece are passed for good, which relies on their being in
        // order. One that runs over several words stays current.
        while (mark < snippet.marks.size() && snippet.marks[mark].second <= i) {
            ++mark;
        }
        for (size_t m = mark; m < snippet.marks.size() && snippet.marks[m].first < end; ++m) {
            auto [from, to] = snippet.marks[m];
            // The mark is cut to the piece: for " two" at [3, 7) and a mark [4, 7), before is the
            // width of the space and only "two" gets the ground.
            from = std::max<uint32_t>(from, static_cast<uint32_t>(i));
            to = std::min<uint32_t>(to, static_cast<uint32_t>(end));
            int before = static_cast<int>(fl_width(text.data() + i, static_cast<int>(from - i)));
            int marked =
                static_cast<int>(fl_width(text.data() + from, static_cast<int>(to - from)));
            // The ground goes down before the text, which it would otherwise cover.
            fl_color(kMark);
            fl_rectf(at + before, y + line * height, marked, height);
        }
        fl_color(FL_BLACK);
        fl_draw(text.data() + i, static_cast<int>(end - i), at, baseline);
        at += width;
        i = end;
    }
}

}  // namespace gtrx
