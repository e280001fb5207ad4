#include "viewer/viewer_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Tile.H>
#include <FL/fl_ask.H>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "flatfile/flat_file_reader.h"
#include "flatfile/windows1252.h"
#include "platform/process.h"

namespace gtrx {
namespace {

constexpr int kWidth = 1040;
constexpr int kHeight = 720;
constexpr int kBar = 36;
constexpr int kStatus = 24;
constexpr int kContentsWidth = 280;
constexpr int kGap = 4;
// A large infobase lists its documents closed; a small one shows them all.
constexpr size_t kOpenContentsLimit = 200;
constexpr size_t kMaxStatusBytes = 1000;

template <void (ViewerWindow::*Method)()>
void Call(Fl_Widget*, void* window) {
    (static_cast<ViewerWindow*>(window)->*Method)();
}

}  // namespace

std::pair<std::string, std::string> SplitProgramCommand(const std::string& command) {
    size_t space = command.rfind(' ');
    if (space == std::string::npos) {
        return {command, ""};
    }
    return {command.substr(0, space), command.substr(space + 1)};
}

ViewerWindow::ViewerWindow(std::string path, std::unique_ptr<FlatFileModel> model, Actions actions)
    : Fl_Double_Window(kWidth, kHeight),
      path_(std::move(path)),
      model_(std::move(model)),
      index_(*model_),
      actions_(std::move(actions)) {
    std::string name = path_.substr(path_.rfind('/') + 1);
    title_ = name + " - gtxview";
    label(title_.c_str());

    auto* toolbar = new Fl_Group(0, 0, kWidth, kBar);
    int x = kGap;
    openButton_ = new Fl_Button(x, kGap, 80, kBar - 2 * kGap, "&Open...");
    x += 80 + kGap;
    backButton_ = new Fl_Button(x, kGap, 70, kBar - 2 * kGap, "@< &Back");
    x += 70 + kGap;
    forwardButton_ = new Fl_Button(x, kGap, 90, kBar - 2 * kGap, "&Forward @>");
    int right = kWidth - kGap;
    helpButton_ = new Fl_Button(right - 60, kGap, 60, kBar - 2 * kGap, "Help");
    right -= 60 + 2 * kGap;
    findButton_ = new Fl_Button(right - 80, kGap, 80, kBar - 2 * kGap, "Find next");
    right -= 80 + kGap;
    findInput_ = new Fl_Input(right - 220, kGap, 220, kBar - 2 * kGap, "Find:");
    findInput_->when(FL_WHEN_ENTER_KEY_ALWAYS);
    auto* spacer = new Fl_Box(x + kGap, kGap, right - 220 - 50 - x - kGap, kBar - 2 * kGap);
    toolbar->resizable(spacer);
    toolbar->end();
    Fl_Tile* tile = new Fl_Tile(0, kBar, kWidth, kHeight - kBar - kStatus);
    contents_ = new Fl_Tree(0, kBar, kContentsWidth, kHeight - kBar - kStatus);
    text_ = new TextView(kContentsWidth, kBar, kWidth - kContentsWidth, kHeight - kBar - kStatus);
    tile->end();
    status_ = new Fl_Box(0, kHeight - kStatus, kWidth, kStatus);
    status_->box(FL_THIN_DOWN_BOX);
    status_->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    end();
    resizable(tile);
    size_range(480, 320);

    openButton_->callback(Call<&ViewerWindow::openOtherFile>, this);
    backButton_->callback(Call<&ViewerWindow::goBack>, this);
    forwardButton_->callback(Call<&ViewerWindow::goForward>, this);
    findButton_->callback(Call<&ViewerWindow::findNext>, this);
    findInput_->callback(Call<&ViewerWindow::findNext>, this);
    helpButton_->callback(Call<&ViewerWindow::showHelp>, this);
    text_->setHandlers([this](const std::string& object) { return imageOf(object); },
                       [this](int link) { followLink(link); },
                       [this](int link) { hoverLink(link); });
    contents_->callback(
        [](Fl_Widget* widget, void* data) {
            auto* tree = static_cast<Fl_Tree*>(widget);
            auto* window = static_cast<ViewerWindow*>(data);
            Fl_Tree_Item* item = tree->callback_item();
            if (item && item->user_data() && tree->callback_reason() == FL_TREE_REASON_SELECTED) {
                auto entry = reinterpret_cast<uintptr_t>(item->user_data()) - 1;
                window->goToRecord(window->index_.contents()[entry].record);
            }
        },
        this);
    buildContents();
    showPage(0);
    updateHistoryButtons();
}

ViewerWindow::~ViewerWindow() {
    text_->setContent(nullptr);
    for (auto& [name, image] : images_) {
        if (image) {
            image->release();
        }
    }
}

void ViewerWindow::openOtherFile() {
    if (actions_.openOther) {
        actions_.openOther(*this);
    }
}

void ViewerWindow::showHelp() {
    if (actions_.showHelp) {
        actions_.showHelp();
    }
}

// Pages at the root, headings below the nearest shallower heading.
void ViewerWindow::buildContents() {
    contents_->showroot(0);
    contents_->selectmode(FL_TREE_SELECT_SINGLE);
    contents_->item_labelsize(13);
    contents_->connectorstyle(FL_TREE_CONNECTOR_DOTTED);
    std::vector<Fl_Tree_Item*> parents(8, nullptr);
    const std::vector<ContentsEntry>& entries = index_.contents();
    for (size_t i = 0; i < entries.size(); ++i) {
        const ContentsEntry& entry = entries[i];
        Fl_Tree_Item* parent = contents_->root();
        for (int depth = entry.depth - 1; depth >= 0; --depth) {
            if (parents[depth]) {
                parent = parents[depth];
                break;
            }
        }
        Fl_Tree_Item* item = contents_->add(parent, entry.title.c_str());
        item->user_data(reinterpret_cast<void*>(i + 1));
        treeItems_.emplace(entry.record, item);
        parents[entry.depth] = item;
        std::fill(parents.begin() + entry.depth + 1, parents.end(), nullptr);
        if (entry.depth == 0 && index_.pages().size() > kOpenContentsLimit) {
            item->close();
        }
    }
}

void ViewerWindow::showPage(uint32_t page) {
    if (pageShown_ && page == page_) {
        return;
    }
    text_->setContent(nullptr);
    for (auto& [name, image] : images_) {
        if (image) {
            image->release();
        }
    }
    images_.clear();
    page_ = page;
    pageShown_ = true;
    content_ = BuildPageContent(*model_, index_.pages()[page]);
    text_->setContent(&content_);
    const InfobasePage& shown = index_.pages()[page];
    setStatus(shown.url.empty() ? shown.title : shown.url);
}

void ViewerWindow::goTo(uint32_t page, size_t paragraph) {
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
    text_->scrollToParagraph(found == content_.records.end() ? 0 : found->second);
    updateHistoryButtons();
    auto item = treeItems_.find(record);
    if (item != treeItems_.end() && !item->second->is_selected()) {
        contents_->select_only(item->second, 0);
        contents_->show_item(item->second);
    }
}

void ViewerWindow::remember() {
    if (pageShown_) {
        back_.push_back({page_, text_->scrollTop()});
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
    to.push_back({page_, text_->scrollTop()});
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

// Finds in the page shown, then in the pages after it, round to the start.
void ViewerWindow::findNext() {
    std::string wanted = findInput_->value();
    if (wanted.empty()) {
        return;
    }
    if (text_->findNext(wanted)) {
        setStatus("");
        return;
    }
    auto pages = static_cast<uint32_t>(index_.pages().size());
    uint32_t from = page_;
    for (uint32_t step = 1; step <= pages; ++step) {
        uint32_t page = (from + step) % pages;
        const InfobasePage& candidate = index_.pages()[page];
        bool holds = false;
        for (uint32_t r = candidate.firstRecord; r < candidate.endRecord && !holds; ++r) {
            std::string text = model_->recordText(r);
            holds = std::search(text.begin(), text.end(), wanted.begin(), wanted.end(),
                                [](char a, char b) {
                                    return std::tolower(static_cast<unsigned char>(a)) ==
                                           std::tolower(static_cast<unsigned char>(b));
                                }) != text.end();
        }
        if (holds) {
            goTo(page, 0);
            if (text_->findNext(wanted)) {
                setStatus(page <= from ? "Found again from the start." : "");
                return;
            }
        }
    }
    setStatus("\"" + wanted + "\" is not in this infobase.");
    fl_beep();
}

void ViewerWindow::followLink(int link) {
    const PageLink& target = content_.links[link];
    if (target.program) {
        runProgramLink(target.target);
        return;
    }
    const ElementPosition* destination = model_->destination(target.target);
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
        status_->copy_label(statusText_.c_str());
        return;
    }
    const PageLink& target = content_.links[link];
    std::string text = Windows1252ToUtf8(target.target);
    status_->copy_label(
        Abbreviated((target.program ? "Runs: " : "Jumps to: ") + text, kMaxStatusBytes).c_str());
}

// The command comes from the file: the person sees it whole and agrees
// before it runs, and it runs without a shell.
void ViewerWindow::runProgramLink(const std::string& command) {
    auto [program, argument] = SplitProgramCommand(command);
    std::string shown = Abbreviated(Windows1252ToUtf8(command), kMaxStatusBytes);
    if (fl_choice("This link runs a program:\n\n%s\n\nRun it?", "Cancel", "Run", nullptr,
                  shown.c_str()) != 1) {
        return;
    }
    std::vector<std::string> arguments;
    if (!argument.empty()) {
        arguments.push_back(argument);
    }
    if (!platform::StartDetached(program, arguments)) {
        fl_alert("Cannot run %s: %s", Windows1252ToUtf8(program).c_str(), std::strerror(errno));
    }
}

// Images come only from files beside the flat file.
Fl_Image* ViewerWindow::imageOf(const std::string& object) {
    auto found = images_.find(object);
    if (found != images_.end()) {
        return found->second;
    }
    const ObjectDefinition* definition = model_->objectDefinition(object);
    std::string file = definition ? FileBeside(path_, definition->file) : "";
    Fl_Shared_Image* image = file.empty() ? nullptr : Fl_Shared_Image::get(file.c_str());
    if (image && (image->w() <= 0 || image->h() <= 0)) {
        image->release();
        image = nullptr;
    }
    images_[object] = image;
    return image;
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
        if (control && key == 'f') {
            findInput_->take_focus();
            findInput_->position(0, findInput_->size());
            return 1;
        }
        if (key == FL_F + 3) {
            findNext();
            return 1;
        }
        if (control && key == 'o') {
            openOtherFile();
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
    }
    return Fl_Double_Window::handle(event);
}

void ViewerWindow::hide() {
    Fl_Double_Window::hide();
    if (actions_.closed) {
        actions_.closed(*this);
    }
}

}  // namespace gtrx
