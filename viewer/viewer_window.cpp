/*
 * Builds the window of one infobase and ties its find bar, contents, results list and page text
 * together. Page changes go through showPage(), which rebuilds content_ and hands it to the text
 * view; the methods that jump call remember() before it, so that Back can return. A find either
 * marks matches in the page and moves on into other pages, or asks searchIndex_ for hits that
 * openHit() shows. matched_ holds the text last searched for, and the find methods compare it with
 * the field to see whether a search is still due.
 */
#include "viewer/viewer_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Tile.H>
#include <FL/fl_ask.H>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "flatfile/flat_file_reader.h"
#include "flatfile/windows1252.h"
#include "platform/process.h"
#include "viewer/page_matches.h"
#include "viewer/program_link.h"
#include "viewer/remembered_places.h"

namespace gtrx {
namespace {

constexpr int kWidth = 1040;
constexpr int kHeight = 720;
// The least size the person can drag the window to; a remembered size below it is ignored.
constexpr int kMinWidth = 790;
constexpr int kMinHeight = 400;
constexpr int kBar = 36;
constexpr int kStatus = 24;
constexpr int kContentsWidth = 300;
constexpr int kGap = 4;
constexpr size_t kMaxStatusBytes = 1000;
constexpr int kImageMargin = 40;
constexpr int kMinImageWidth = 100;
constexpr size_t kShownHits = 50;
// Searching waits until typing pauses this long.
constexpr double kSearchDelay = 0.15;
// Percentages in rising order. zoom() looks the present value up here to find its neighbour, so
// restorePlace() accepts no zoom that is not in the list.
constexpr int kZoomSteps[] = {50, 67, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};

// Turns a method into the plain function FLTK calls. The pointer given along with it must be the
// ViewerWindow itself.
template <void (ViewerWindow::*Method)()>
void Call(Fl_Widget*, void* window) {
    (static_cast<ViewerWindow*>(window)->*Method)();
}

// The same for timeouts. Adding and removing a timeout must name the same function and the same
// window, or the removal finds nothing.
template <void (ViewerWindow::*Method)()>
void Later(void* window) {
    (static_cast<ViewerWindow*>(window)->*Method)();
}

// The find field: Enter, Up, Down and Escape go to the window's handler
// before the field sees them.
class FindField : public Fl_Input {
  public:
    using Fl_Input::Fl_Input;
    // Returns true when it has used the key, which the field then never sees; other keys are
    // edited as usual.
    std::function<bool(int key)> keys;
    int handle(int event) override {
        if (event == FL_KEYBOARD && keys && keys(Fl::event_key())) {
            return 1;
        }
        return Fl_Input::handle(event);
    }
};

// Moves x past the new button, so that calls in a row stand side by side: from 4, a width of 70
// leaves x at 78.
Fl_Button* Button(int& x, int width, const char* label, int shortcut) {
    auto* button = new Fl_Button(x, kGap, width, kBar - 2 * kGap, label);
    button->shortcut(shortcut);
    x += width + kGap;
    return button;
}

}  // namespace

// index_ is built from *model_, which works only while the class declares model_ before index_, as
// members are initialised in the order of their declaration.
ViewerWindow::ViewerWindow(std::string path, std::unique_ptr<FlatFileModel> model, Actions actions)
    : Fl_Double_Window(kWidth, kHeight),
      path_(std::move(path)),
      model_(std::move(model)),
      index_(*model_),
      actions_(std::move(actions)) {
    // Without a slash rfind() gives npos, and npos + 1 is 0, so the whole path becomes the name.
    std::string name = path_.substr(path_.rfind('/') + 1);
    // The title is kept in a member because label() stores the pointer and not a copy.
    title_ = name + " - gtxview";
    label(title_.c_str());

    // Buttons answer to Alt and their letter, never to the letter alone.
    auto* toolbar = new Fl_Group(0, 0, kWidth, kBar);
    int x = kGap;
    openButton_ = Button(x, 70, "&Open...", FL_ALT + 'o');
    backButton_ = Button(x, 66, "@< &Back", FL_ALT + 'b');
    forwardButton_ = Button(x, 84, "&Forward @>", FL_ALT + 'f');
    int left = x;
    // From here the row is laid out from the right edge inwards: Help starts at 1040 - 4 - 56 =
    // 980, Case at 912, the whole-infobase box at 780, and the find field ends up at 450.
    x = kWidth - kGap - 56;
    helpButton_ = new Fl_Button(x, kGap, 56, kBar - 2 * kGap, "&Help");
    helpButton_->shortcut(FL_ALT + 'h');
    x -= 64 + kGap;
    caseButton_ = new Fl_Check_Button(x, kGap, 64, kBar - 2 * kGap, "&Case");
    caseButton_->shortcut(FL_ALT + 'c');
    caseButton_->tooltip("Find in the page tells capitals from small letters");
    x -= 132;
    wholeButton_ = new Fl_Check_Button(x, kGap, 124, kBar - 2 * kGap, "&Whole infobase");
    wholeButton_->shortcut(FL_ALT + 'w');
    wholeButton_->tooltip(
        "Search every page, best first (Ctrl+K); else find in this page (Ctrl+F)");
    x -= 76 + kGap;
    count_ = new Fl_Box(x, kGap, 76, kBar - 2 * kGap);
    count_->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    x -= 28;
    nextButton_ = new Fl_Button(x, kGap, 28, kBar - 2 * kGap, "@>");
    nextButton_->tooltip("Next (Enter, F3)");
    x -= 28;
    previousButton_ = new Fl_Button(x, kGap, 28, kBar - 2 * kGap, "@<");
    previousButton_->tooltip("Previous (Shift+Enter, Shift+F3)");
    x -= 190 + kGap;
    auto* field = new FindField(x, kGap, 190, kBar - 2 * kGap, "Find:");
    findInput_ = field;
    // The field then calls back at each change of its text, which the find while typing relies on.
    findInput_->when(FL_WHEN_CHANGED);
    // The 44 pixels leave room for the label "Find:", drawn left of the field. With left at 236
    // and the field at 450 the spacer is 170 wide; as the toolbar's resizable it takes up the
    // change when the window gets wider or narrower.
    auto* spacer = new Fl_Box(left, kGap, std::max(1, x - 44 - left), kBar - 2 * kGap);
    toolbar->resizable(spacer);
    toolbar->end();

    Fl_Tile* tile = new Fl_Tile(0, kBar, kWidth, kHeight - kBar - kStatus);
    auto* sidebar = new Fl_Group(0, kBar, kContentsWidth, kHeight - kBar - kStatus);
    contents_ = new ContentsPane(0, kBar, kContentsWidth, kHeight - kBar - kStatus, index_,
                                 [this](uint32_t record) { goToRecord(record); });
    // The results lie on the same rectangle as the contents, and showResults() switches between
    // the two.
    results_ = new ResultsList(0, kBar, kContentsWidth, kHeight - kBar - kStatus);
    results_->hide();
    sidebar->end();
    sidebar->resizable(contents_);
    text_ = new TextView(kContentsWidth, kBar, kWidth - kContentsWidth, kHeight - kBar - kStatus);
    tile->end();
    status_ = new Fl_Box(0, kHeight - kStatus, kWidth, kStatus);
    status_->box(FL_THIN_DOWN_BOX);
    status_->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    // Ends the adding of children; without it, widgets made later would land in this window.
    end();
    resizable(tile);
    size_range(kMinWidth, kMinHeight);

    openButton_->callback(Call<&ViewerWindow::openOtherFile>, this);
    backButton_->callback(Call<&ViewerWindow::goBack>, this);
    forwardButton_->callback(Call<&ViewerWindow::goForward>, this);
    helpButton_->callback(Call<&ViewerWindow::showHelp>, this);
    findInput_->callback(Call<&ViewerWindow::findChanged>, this);
    wholeButton_->callback(Call<&ViewerWindow::modeChanged>, this);
    caseButton_->callback(Call<&ViewerWindow::findChanged>, this);
    // These two need lambdas, since Call takes only methods without arguments.
    previousButton_->callback(
        [](Fl_Widget*, void* w) { static_cast<ViewerWindow*>(w)->findStep(false); }, this);
    nextButton_->callback(
        [](Fl_Widget*, void* w) { static_cast<ViewerWindow*>(w)->findStep(true); }, this);
    field->keys = [this](int key) {
        bool shift = Fl::event_state(FL_SHIFT);
        if (key == FL_Enter || key == FL_KP_Enter) {
            // Enter typed before the pause (or with a viewer behind its
            // keys) searches at once rather than finding nothing.
            bool pending = matched_ != findInput_->value();
            // Shift+Enter goes to findStep() even in a search, and so does Enter when no results
            // are shown and nothing new was typed.
            if (wholeInfobase() && !shift && (results_->visible() || pending)) {
                // The search runs right here, so the waiting timeout must go or it would run a
                // second time.
                Fl::remove_timeout(Later<&ViewerWindow::runSearch>, this);
                if (pending) {
                    runSearch();
                }
                results_->openSelected();
            } else {
                findStep(!shift);
            }
            return true;
        }
        // Outside a search the arrows are left to the field.
        if ((key == FL_Up || key == FL_Down) && wholeInfobase() && results_->visible()) {
            results_->moveSelection(key == FL_Up ? -1 : 1);
            return true;
        }
        if (key == FL_Escape) {
            // Setting the value from code does not run the field's callback, so findChanged() is
            // called by hand; the empty text clears the matches or results and brings the contents
            // back.
            findInput_->value("");
            findChanged();
            text_->take_focus();
            return true;
        }
        return false;
    };
    results_->setOpenHandler([this](const SearchHit& hit) { openHit(hit); });
    text_->setHandlers([this](const std::string& object) { return imageOf(object); },
                       [this](int link) { followLink(link); },
                       [this](int link) { hoverLink(link); });
    text_->setScrollHandler([this] { followReading(); });
    fitToScreen();
    // The first page is shown in any case, so the index must hold at least one; a remembered place
    // then replaces it.
    showPage(0);
    restorePlace();
    updateHistoryButtons();
    updateCount();
}

// Where the person left this infobase: its page, position, zoom and the
// window's size (within the screen).
void ViewerWindow::restorePlace() {
    std::optional<RememberedPlace> place = RememberedPlaceOf(path_);
    if (!place) {
        return;
    }
    int x = 0, y = 0, w = 0, h = 0;
    Fl::screen_work_area(x, y, w, h);
    // A size that is too large is cut to the work area: 2400 remembered on a work area of 1920
    // gives 1920.
    if (place->width >= kMinWidth && place->height >= kMinHeight) {
        size(std::min(place->width, w), std::min(place->height, h));
    }
    if (std::find(std::begin(kZoomSteps), std::end(kZoomSteps), place->zoom) !=
        std::end(kZoomSteps)) {
        zoom_ = place->zoom;
        // Size and zoom come before the scroll position, which counts pixels of the text as laid
        // out with them.
        text_->setZoom(zoom_);
    }
    // The file may have fewer pages than when the place was stored; then the first page stays.
    // Nothing is remembered here, so Back starts out empty.
    if (place->page < index_.pages().size()) {
        showPage(place->page);
        text_->setScrollTop(place->scrollTop);
    }
}

// The first window takes at most nine tenths of the screen's work area.
void ViewerWindow::fitToScreen() {
    int x = 0, y = 0, w = 0, h = 0;
    Fl::screen_work_area(x, y, w, h);
    // On a work area of 1000 by 700 the window gets 900 by 630. The minimum wins over the nine
    // tenths: a width of 800 would give 720, which is raised to 790.
    size(std::max(kMinWidth, std::min(kWidth, w * 9 / 10)),
         std::max(kMinHeight, std::min(kHeight, h * 9 / 10)));
}

ViewerWindow::~ViewerWindow() {
    // A search still waiting would otherwise be called with a window that is gone.
    Fl::remove_timeout(Later<&ViewerWindow::runSearch>, this);
    // The child widgets are deleted by the base class after this class's members, so the view must
    // let go of content_ before it is destroyed.
    text_->setContent(nullptr);
}

void ViewerWindow::openOtherFile() {
    // An action that was not set makes the button do nothing.
    if (actions_.openOther) {
        actions_.openOther(*this);
    }
}

void ViewerWindow::showHelp() {
    if (actions_.showHelp) {
        actions_.showHelp();
    }
}

void ViewerWindow::showPage(uint32_t page) {
    // Asking for the page already shown changes nothing, neither its matches nor its scroll
    // position; callers scroll afterwards.
    if (pageShown_ && page == page_) {
        return;
    }
    // The view lets go of the old page first, because it uses both the images and content_, which
    // are replaced next.
    text_->setContent(nullptr);
    images_.clear();
    page_ = page;
    pageShown_ = true;
    content_ = BuildPageContent(*model_, index_.pages()[page]);
    text_->setContent(&content_);
    // The old text no longer fits the new page; with matched_ empty the next findStep() searches
    // the page afresh.
    matched_.clear();
    updateCount();
    showPageStatus();
    contents_->follow(index_.pages()[page].firstRecord);
}

// The page's title and URL.
void ViewerWindow::showPageStatus() {
    const InfobasePage& shown = index_.pages()[page_];
    setStatus(shown.url.empty() ? shown.title : shown.title + "  \u2014  " + shown.url);
}

void ViewerWindow::goTo(uint32_t page, size_t paragraph) {
    // Comes before showPage(), since it stores the page and scroll position that are about to
    // change.
    remember();
    showPage(page);
    text_->scrollToParagraph(paragraph);
    updateHistoryButtons();
}

void ViewerWindow::goToRecord(uint32_t record) {
    uint32_t page = index_.pageOf(record);
    remember();
    showPage(page);
    auto found = content_.records.find(record);
    // A record with no paragraph of its own on the page leads to the top of the page.
    text_->scrollToParagraph(found == content_.records.end() ? 0 : found->second);
    updateHistoryButtons();
    // showPage() follows only the first record of the page, and does nothing when the page stays
    // the same, so the contents are moved to the record itself here.
    contents_->follow(record);
}

// The contents show where the person reads: the entry of the paragraph at
// the top of the page.
void ViewerWindow::followReading() {
    // A page without paragraphs has no entry that topParagraph() could point at.
    if (!content_.paragraphs.empty()) {
        contents_->follow(content_.paragraphs[text_->topParagraph()].record);
    }
}

void ViewerWindow::remember() {
    if (pageShown_) {
        back_.push_back({page_, text_->scrollTop()});
        // A new jump ends the way forward. step() therefore does not call this method but moves
        // the places between the lists itself.
        forward_.clear();
    }
}

void ViewerWindow::goBack() {
    step(back_, forward_);
}

void ViewerWindow::goForward() {
    step(forward_, back_);
}

// Goes to the last place of from, keeping the present one in to.
void ViewerWindow::step(std::vector<Place>& from, std::vector<Place>& to) {
    if (from.empty()) {
        return;
    }
    // With A and B in back_ and C on show, Back puts C into forward_, shows B and leaves A in
    // back_.
    to.push_back({page_, text_->scrollTop()});
    // Copied, because pop_back() destroys the element.
    Place place = from.back();
    from.pop_back();
    showPage(place.page);
    text_->setScrollTop(place.scrollTop);
    updateHistoryButtons();
}

void ViewerWindow::updateHistoryButtons() {
    back_.empty() ? backButton_->deactivate() : backButton_->activate();
    forward_.empty() ? forwardButton_->deactivate() : forwardButton_->activate();
}

bool ViewerWindow::wholeInfobase() const {
    return wholeButton_->value() != 0;
}

void ViewerWindow::focusFind(bool whole) {
    if (wholeInfobase() != whole) {
        // Setting the button from code runs no callback, so modeChanged() is called directly.
        wholeButton_->value(whole);
        modeChanged();
    }
    findInput_->take_focus();
    // Selects the whole text, so that typing replaces the last find.
    findInput_->position(0, findInput_->size());
}

void ViewerWindow::modeChanged() {
    // Matches of one mode mean nothing in the other, so they go before findChanged() starts over
    // with the text in the field. The case button counts only for the find in the page.
    matched_.clear();
    text_->setMatches({});
    wholeInfobase() ? caseButton_->deactivate() : caseButton_->activate();
    findChanged();
}

// As the person types: the infobase search after a pause, the find in the
// page at once (the page's matches, the first one after the view's top).
void ViewerWindow::findChanged() {
    std::string wanted = findInput_->value();
    if (wholeInfobase()) {
        // Each change starts the pause anew; without the removal every typed letter would bring
        // its own search.
        Fl::remove_timeout(Later<&ViewerWindow::runSearch>, this);
        if (wanted.empty()) {
            showResults(false);
            matched_.clear();
            updateCount();
        } else {
            Fl::add_timeout(kSearchDelay, Later<&ViewerWindow::runSearch>, this);
        }
        return;
    }
    showResults(false);
    matched_ = wanted;
    text_->setMatches(FindInPage(content_, wanted, caseButton_->value() != 0));
    // With matches in paragraphs 2 and 9 and paragraph 5 at the top, the one in 9 becomes current;
    // with paragraph 12 at the top none follows, and the one in 2 is taken.
    size_t first = text_->firstMatchFrom(text_->topParagraph());
    text_->showMatch(first < text_->matchCount() ? first : 0);
    updateCount();
    if (!wanted.empty() && text_->matchCount() == 0) {
        setStatus("\"" + wanted + "\" is not in this page: Enter looks in the next ones.");
    } else {
        showPageStatus();
    }
}

// The next or previous match in the page, then in the pages after (or
// before) it, round to this one.
void ViewerWindow::findStep(bool forward) {
    std::string wanted = findInput_->value();
    if (wanted.empty()) {
        return;
    }
    // The text or the page has changed since the last find. findChanged() already makes a match
    // current, so that counts as the step; only a page without matches sends the find on.
    if (!wholeInfobase() && matched_ != wanted) {
        findChanged();
        if (text_->matchCount() > 0) {
            return;
        }
    }
    size_t count = text_->matchCount();
    size_t current = text_->currentMatch();
    // Steps within the page while a neighbour is left: of 3 matches, from the first one forward
    // shows the second, while backward falls through to the code below. A current equal to count
    // means that none is current.
    if (count > 0 && current < count && (forward ? current + 1 < count : current > 0)) {
        text_->showMatch(forward ? current + 1 : current - 1);
        updateCount();
        return;
    }
    // Past the last match of an opened hit the step goes on to the next or previous entry of the
    // results.
    if (wholeInfobase()) {
        results_->moveSelection(forward ? 1 : -1);
        results_->openSelected();
        return;
    }
    if (!findInOtherPages(forward)) {
        setStatus("\"" + wanted + "\" is not in this infobase.");
        fl_beep();
    }
}

bool ViewerWindow::findInOtherPages(bool forward) {
    std::string wanted = findInput_->value();
    bool matchCase = caseButton_->value() != 0;
    auto pages = static_cast<uint32_t>(index_.pages().size());
    uint32_t from = page_;
    for (uint32_t step = 1; step <= pages; ++step) {
        // Of 5 pages, from page 3, forward visits 4, 0, 1, 2, 3 and backward 2, 1, 0, 4, 3, so the
        // present page comes last. Adding pages first keeps the unsigned difference from going
        // below zero.
        uint32_t page = forward ? (from + step) % pages : (from + pages - step) % pages;
        // Built apart from content_, so the shown page stays untouched until a match is found.
        PageContent candidate = BuildPageContent(*model_, index_.pages()[page]);
        std::vector<PageMatch> matches = FindInPage(candidate, wanted, matchCase);
        if (matches.empty()) {
            continue;
        }
        goTo(page, 0);
        // Set after goTo(), because showPage() clears it. The matches fit the shown page, as both
        // contents are built from the same one.
        matched_ = wanted;
        text_->setMatches(std::move(matches));
        text_->showMatch(forward ? 0 : text_->matchCount() - 1);
        updateCount();
        // Forward from page 3, page 0 counts as wrapped and page 4 does not; coming back to page 3
        // itself counts in both directions.
        bool wrapped = forward ? page <= from : page >= from;
        if (wrapped) {
            setStatus(forward ? "Found again from the start." : "Found again from the end.");
        }
        return true;
    }
    return false;
}

void ViewerWindow::runSearch() {
    std::string wanted = findInput_->value();
    // Set before the early returns, so that Enter does not take a failed search for one still
    // pending.
    matched_ = wanted;
    // The index is opened at the first search and kept for later ones; after a failure it stays
    // unset and the next search tries again.
    if (!searchIndex_) {
        setStatus("Indexing the infobase for search...");
        // Draws the message now, since the event loop does not run until Open() returns.
        Fl::flush();
        Result<std::unique_ptr<SearchIndex>> opened = SearchIndex::Open(path_);
        if (!opened.ok()) {
            setStatus("Cannot search: " + opened.status().message());
            return;
        }
        searchIndex_ = std::move(opened.value());
    }
    SearchQuery query = ParseSearchQuery(wanted);
    if (!query.error.empty()) {
        // A query that cannot be parsed empties the list and the count, so that no older hits
        // stand beside the error.
        results_->setHits({});
        showResults(true);
        setStatus(query.error);
        countText_ = "";
        count_->label("");
        return;
    }
    size_t total = 0;
    results_->setHits(searchIndex_->search(query, kShownHits, &total, *model_));
    // Kept for openHit(), which marks these terms in the page.
    searchTerms_ = query.terms;
    showResults(true);
    countText_ = total == 1 ? "1 page" : std::to_string(total) + " pages";
    count_->label(countText_.c_str());
    setStatus(total == 0 ? "No page holds these words."
                         : "Enter or a click opens a page; Up and Down choose one.");
}

// The page at the hit, its words marked, the first of them after the
// hit's record current.
void ViewerWindow::openHit(const SearchHit& hit) {
    // The page must be changed first: the terms are then looked up in the content_ of the hit's
    // page.
    goToRecord(hit.snippet.record);
    text_->setMatches(TermsInPage(content_, searchTerms_));
    auto paragraph = content_.records.find(hit.snippet.record);
    size_t first =
        text_->firstMatchFrom(paragraph == content_.records.end() ? 0 : paragraph->second);
    text_->showMatch(first < text_->matchCount() ? first : 0);
    updateCount();
    showPageStatus();
}

void ViewerWindow::showResults(bool shown) {
    if (shown) {
        contents_->hide();
        results_->show();
    } else {
        results_->hide();
        contents_->show();
    }
}

// "3 of 12" matches in the page; in a search, the pages found when no page
// has been opened from it yet.
void ViewerWindow::updateCount() {
    size_t count = text_->matchCount();
    if (count > 0) {
        size_t current = text_->currentMatch();
        // Shows "- of 12" while none of the matches is current.
        countText_ =
            (current < count ? std::to_string(current + 1) : "-") + " of " + std::to_string(count);
    } else if (!wholeInfobase()) {
        // In a search without matches on the page the text stays as it is, which keeps the number
        // of pages that runSearch() put there.
        countText_ = matched_.empty() ? "" : "none";
    }
    count_->label(countText_.c_str());
    // In a search the buttons also work without a match, since findStep() then moves through the
    // hits.
    bool steps = count > 0 || (wholeInfobase() && !results_->hits().empty());
    steps ? previousButton_->activate() : previousButton_->deactivate();
    steps ? nextButton_->activate() : nextButton_->deactivate();
}

void ViewerWindow::zoom(int step) {
    // Step 0 goes back to 100. From 100 a step up gives 110; at 300 or 50 a step beyond the end
    // leaves the zoom unchanged.
    const int* at = std::find(std::begin(kZoomSteps), std::end(kZoomSteps), zoom_);
    if (step == 0 || at == std::end(kZoomSteps)) {
        zoom_ = 100;
    } else if (step > 0 && at + 1 != std::end(kZoomSteps)) {
        zoom_ = *(at + 1);
    } else if (step < 0 && at != std::begin(kZoomSteps)) {
        zoom_ = *(at - 1);
    }
    text_->setZoom(zoom_);
    setStatus("Zoom " + std::to_string(zoom_) + "%");
}

void ViewerWindow::followLink(int link) {
    const PageLink& target = content_.links[link];
    if (target.program) {
        runProgramLink(target.target);
        return;
    }
    const ElementPosition* destination = model_->destination(target.target);
    // Checked before remember(), so a link that leads nowhere adds nothing to the history.
    if (!destination) {
        setStatus("The link's destination " + Windows1252ToUtf8(target.target) +
                  " is not in this infobase (its document was not gathered).");
        fl_beep();
        return;
    }
    uint32_t page = index_.pageOf(destination->record);
    remember();
    showPage(page);
    auto found = content_.destinations.find(target.target);
    text_->scrollToParagraph(found == content_.destinations.end() ? 0 : found->second);
    updateHistoryButtons();
}

void ViewerWindow::hoverLink(int link) {
    if (link < 0) {
        // Puts back the text of setStatus(), which the hover text covers without changing
        // statusText_.
        status_->copy_label(statusText_.c_str());
        return;
    }
    const PageLink& target = content_.links[link];
    std::string text = Windows1252ToUtf8(target.target);
    std::string said =
        target.program ? (ProgramLinkRunOf(target.target) ? "Runs: " : "Does not run: ") + text
        : target.dead  ? "Leads nowhere: " + text + " was not gathered into this infobase"
                       : "Jumps to: " + text;
    // copy_label() keeps its own copy, which is needed because this string ends with the method.
    status_->copy_label(Abbreviated(said, kMaxStatusBytes).c_str());
}

// The command comes from the file: the person sees it whole and agrees
// before it runs, and it runs without a shell.
void ViewerWindow::runProgramLink(const std::string& command) {
    std::optional<ProgramLinkRun> run = ProgramLinkRunOf(command);
    std::string shown = Abbreviated(Windows1252ToUtf8(command), kMaxStatusBytes);
    if (!run) {
        // The command goes in as an argument of "%s", so percent signs in it are not read as
        // formats.
        fl_alert("This link does not run: it would hand the program an option.\n\n%s",
                 shown.c_str());
        return;
    }
    // Only 1, the second button, means Run; Cancel or closing the box returns 0.
    if (fl_choice("This link runs a program:\n\n%s\n\nRun it?", "Cancel", "Run", nullptr,
                  shown.c_str()) != 1) {
        return;
    }
    if (!platform::StartDetached(run->program, run->arguments)) {
        fl_alert("Cannot run %s: %s", Windows1252ToUtf8(run->program).c_str(),
                 std::strerror(errno));
    }
}

// Images come only from files beside the flat file.
Fl_Image* ViewerWindow::imageOf(const std::string& object) {
    auto found = images_.find(object);
    // An image that could not be read is stored as null too, so its file is tried once for as long
    // as the page is shown.
    if (found != images_.end()) {
        return found->second.get();
    }
    const ObjectDefinition* definition = model_->objectDefinition(object);
    std::string file = definition ? FileBeside(path_, definition->file) : "";
    // A view 740 wide leaves 660 for the image; at 150 the rest would be 70, so the minimum of 100
    // holds.
    int room = std::max(kMinImageWidth, text_->w() - 2 * kImageMargin);
    PageImage& image = images_[object];
    if (!file.empty()) {
        image = ReadPageImage(file, room);
    }
    return image.get();
}

void ViewerWindow::setStatus(const std::string& text) {
    statusText_ = Abbreviated(text, kMaxStatusBytes);
    status_->copy_label(statusText_.c_str());
}

int ViewerWindow::handle(int event) {
    if (event == FL_SHORTCUT || event == FL_KEYBOARD) {
        int key = Fl::event_key();
        bool control = Fl::event_state(FL_CTRL);
        bool alt = Fl::event_state(FL_ALT);
        bool shift = Fl::event_state(FL_SHIFT);
        if (control && (key == 'f' || key == 'k')) {
            focusFind(key == 'k');
            return 1;
        }
        if (key == FL_F + 3) {
            findStep(!shift);
            return 1;
        }
        // Selecting and copying are the page's, unless a field has the keyboard.
        if (control && (key == 'a' || key == 'c') && !dynamic_cast<Fl_Input*>(Fl::focus())) {
            // The 1 names the clipboard that Ctrl+V pastes from, not the X primary selection.
            key == 'a' ? text_->selectAll() : text_->copySelection(1);
            return 1;
        }
        if (control && key == 'o') {
            openOtherFile();
            return 1;
        }
        if (control && (key == '=' || key == '+' || key == FL_KP + '+')) {
            zoom(1);
            return 1;
        }
        if (control && (key == '-' || key == FL_KP + '-')) {
            zoom(-1);
            return 1;
        }
        if (control && (key == '0' || key == FL_KP + '0')) {
            zoom(0);
            return 1;
        }
        if (alt && key == FL_Left) {
            goBack();
            return 1;
        }
        if (alt && key == FL_Right) {
            goForward();
            return 1;
        }
        if (key == FL_F + 1) {
            showHelp();
            return 1;
        }
        if (control && (key == 'w' || key == 'q')) {
            hide();
            return 1;
        }
        if (key == FL_Escape) {
            return 1;  // Escape does not close the window
        }
        // A letter typed while the page has the keyboard starts a find.
        if (event == FL_SHORTCUT && !control && !alt && Fl::focus() == text_ &&
            Fl::event_length() > 0 && static_cast<unsigned char>(Fl::event_text()[0]) > ' ') {
            findInput_->take_focus();
            // The letter replaces the old find text, and the cursor goes behind it so that typing
            // goes on from there. Setting the value runs no callback, hence the call of
            // findChanged().
            findInput_->value(Fl::event_text());
            findInput_->position(findInput_->size());
            findChanged();
            return 1;
        }
    }
    return Fl_Double_Window::handle(event);
}

void ViewerWindow::hide() {
    // Stored before the window goes away, while page, scroll position, zoom and size are still
    // those the person left.
    RememberPlace(path_, {page_, text_->scrollTop(), zoom_, w(), h()});
    Fl_Double_Window::hide();
    if (actions_.closed) {
        // Comes last, and the receiver must not delete the window within the call, because control
        // returns into this method.
        actions_.closed(*this);
    }
}

}  // namespace gtrx
