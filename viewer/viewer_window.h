// The window of one opened infobase: contents, page text, history, find in
// the page and search of the whole infobase.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "flatfile/flat_file_model.h"
#include "flatfile/infobase_index.h"
#include "search/search_index.h"
#include "viewer/contents_pane.h"
#include "viewer/page_content.h"
#include "viewer/page_image.h"
#include "viewer/results_list.h"
#include "viewer/text_view.h"

namespace gtrx {

class ViewerWindow : public Fl_Double_Window {
  public:
    // What the window asks of the program: open another file, show the
    // help; and that it was closed (it may be deleted once that returns).
    struct Actions {
        std::function<void(ViewerWindow&)> openOther;
        std::function<void()> showHelp;
        std::function<void(ViewerWindow&)> closed;
    };

    // path is the infobase's path as it was asked for; model is its content.
    ViewerWindow(std::string path, std::unique_ptr<FlatFileModel> model, Actions actions);
    ~ViewerWindow() override;

    const std::string& path() const { return path_; }
    const FlatFileModel& model() const { return *model_; }

    // Shows record (at its top), remembering where the window was.
    void goToRecord(uint32_t record);
    // Tells in the status line (UTF-8).
    void setStatus(const std::string& text);

    int handle(int event) override;
    void hide() override;

  private:
    struct Place {
        uint32_t page = 0;
        int scrollTop = 0;
    };

    void fitToScreen();
    void restorePlace();
    void openOtherFile();
    void showHelp();
    void showPage(uint32_t page);
    void showPageStatus();
    void goTo(uint32_t page, size_t paragraph);
    void remember();
    void goBack();
    void goForward();
    void step(std::vector<Place>& from, std::vector<Place>& to);
    void updateHistoryButtons();
    void followReading();

    // Find and search share the field: in the page, or (whole infobase)
    // the ranked pages of the index in the results list.
    bool wholeInfobase() const;
    void focusFind(bool whole);
    void findChanged();
    void modeChanged();
    void findStep(bool forward);
    bool findInOtherPages(bool forward);
    void runSearch();
    void openHit(const SearchHit& hit);
    void showResults(bool shown);
    void updateCount();

    void zoom(int step);
    void followLink(int link);
    void hoverLink(int link);
    void runProgramLink(const std::string& command);
    Fl_Image* imageOf(const std::string& object);

    std::string path_;
    std::unique_ptr<FlatFileModel> model_;
    InfobaseIndex index_;
    Actions actions_;
    PageContent content_;
    uint32_t page_ = 0;
    bool pageShown_ = false;
    std::vector<Place> back_;
    std::vector<Place> forward_;
    std::map<std::string, PageImage> images_;  // of the page shown
    std::string title_;
    std::unique_ptr<SearchIndex> searchIndex_;
    std::vector<SearchTerm> searchTerms_;  // of the query whose hits are shown
    std::string matched_;                  // the find or query the page's matches are of
    int zoom_ = 100;

    Fl_Button* openButton_;
    Fl_Button* backButton_;
    Fl_Button* forwardButton_;
    Fl_Input* findInput_;
    Fl_Button* previousButton_;
    Fl_Button* nextButton_;
    Fl_Box* count_;
    Fl_Check_Button* wholeButton_;
    Fl_Check_Button* caseButton_;
    Fl_Button* helpButton_;
    ContentsPane* contents_;
    ResultsList* results_;
    TextView* text_;
    Fl_Box* status_;
    std::string statusText_;
    std::string countText_;
};

}  // namespace gtrx
