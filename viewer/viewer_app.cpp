/*
 * Runs the viewer's windows and answers help requests from one event loop. Files named at the
 * start, files the person picks and requests that come through the server all go to open(), which
 * reads the infobase, builds its window and adds it to windows_. A window that closes is only
 * queued in closed_, and the loop in run() deletes it later. The loop ends when no window is left,
 * in help mode only if one had been open or the idle time has passed.
 */
#include "viewer/viewer_app.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Shared_Image.H>
#include <FL/fl_ask.H>

#include <algorithm>
#include <memory>

#include "flatfile/flat_file_reader.h"
#include "platform/program_files.h"
#include "viewer/help_query.h"
#include "viewer/help_server.h"
#include "viewer/remembered_places.h"
#include "viewer/viewer_window.h"

namespace gtrx {
namespace {

// A help-mode viewer that no request reached goes away.
constexpr double kIdleHelpSeconds = 60;
// Where the viewer's own help starts.
constexpr char kViewerHelpQuery[] = "[Level Sub-Heading 1/The viewer, gtxview:]";
constexpr size_t kShownProblems = 6;

std::string ProblemsText(const FlatFileModel& model) {
    std::string text = "Parts of this file could not be read as flat-file codes:\n";
    size_t shown = 0;
    for (const FlatFileProblem& problem : model.problems()) {
        // The test reads the count before it goes up: of 8 problems six are listed and the seventh
        // pass adds the dots and stops, while exactly 6 are listed without dots.
        if (shown++ == kShownProblems) {
            text += "\n...";
            break;
        }
        text += "\n- " + problem.message + " (" + std::to_string(problem.count) +
                (problem.count == 1 ? " time" : " times") + ", first on line " +
                std::to_string(problem.firstLine) + ")";
    }
    return text;
}

class ViewerApp : public HelpViewer {
  public:
    explicit ViewerApp(bool helpMode)
        : helpMode_(helpMode), server_(*this, [](int fd, bool watch) {
              if (watch) {
                  Fl::add_fd(fd, FL_READ, Readable, nullptr);
              } else {
                  Fl::remove_fd(fd);
              }
          }) {
        app_ = this;
    }
    ~ViewerApp() override {
        // The server stops first, while the members its requests use are still there; once app_ is
        // cleared Readable() does nothing.
        server_.stop();
        app_ = nullptr;
    }

    int run(const std::vector<std::string>& files) {
        std::string error;
        serving_ = server_.start(error);
        for (const std::string& file : files) {
            open(file, 1, true);
        }
        // With files named but none readable, the person gets the file chooser; the last infobase
        // is tried only when no file was named.
        if (!helpMode_ && windows_.empty()) {
            std::optional<std::string> last = files.empty() ? LastInfobase() : std::nullopt;
            last ? static_cast<void>(open(*last, 1, true)) : openChosenFile();
        }
        if (helpMode_) {
            Fl::add_timeout(kIdleHelpSeconds, [](void*) { app_->idleTimedOut_ = true; });
        }
        while (!finished()) {
            // Returns after a second at the latest. No window callback is running at this point,
            // so closed windows can be deleted.
            Fl::wait(1.0);
            deleteClosed();
        }
        return 0;
    }

    bool openInfobase(const std::string& path, int mode) override {
        return open(path, mode, false) != nullptr;
    }
    const FlatFileModel* openedInfobase(const std::string& path) override {
        ViewerWindow* window = windowOf(path);
        // The model belongs to the window, so the pointer holds only until deleteClosed() drops
        // that window.
        return window ? &window->model() : nullptr;
    }
    void showRecord(const std::string& path, uint32_t record) override {
        if (ViewerWindow* window = windowOf(path)) {
            window->goToRecord(record);
        }
    }
    void raise(const std::string& path) override {
        ViewerWindow* window = path.empty() ? newest() : windowOf(path);
        if (window) {
            window->show();
        }
    }
    void closeInfobase(const std::string& path) override {
        if (ViewerWindow* window = windowOf(path)) {
            window->hide();
        }
    }

  private:
    static void Readable(int fd, void*) {
        if (app_) {
            app_->server_.handleReadable(fd);
        }
    }

    bool finished() const {
        if (!windows_.empty()) {
            return false;
        }
        // In help mode an empty list at the start is no reason to end: a window must have come and
        // gone, or the idle time must have run out.
        return !helpMode_ || everOpened_ || idleTimedOut_;
    }

    // Looks from the newest window back, since one path may be open in several. Hidden windows are
    // passed over: they stay in windows_ until deleteClosed() runs.
    ViewerWindow* windowOf(const std::string& path) {
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
            if ((*it)->path() == path && (*it)->shown()) {
                return it->get();
            }
        }
        return nullptr;
    }

    ViewerWindow* newest() { return windows_.empty() ? nullptr : windows_.back().get(); }

    // Mode 2 shows the window that has the infobase already; a file that
    // cannot be read is told (interactive) or only refused (help requests).
    ViewerWindow* open(const std::string& path, int mode, bool interactive) {
        if (mode == 2) {
            if (ViewerWindow* window = windowOf(path)) {
                return window;
            }
        }
        Result<std::unique_ptr<FlatFileModel>> read = ReadInfobase(path);
        if (!read.ok()) {
            if (interactive) {
                fl_alert("%s", read.status().message().c_str());
            }
            return nullptr;
        }
        std::unique_ptr<FlatFileModel> model = std::move(read.value());
        // The problems are put into words before the model moves into the window, since model is
        // null afterwards.
        bool faulty = !model->problems().empty();
        std::string problems = faulty ? ProblemsText(*model) : "";
        ViewerWindow::Actions actions;
        actions.openOther = [this](ViewerWindow&) { openChosenFile(); };
        actions.showHelp = [this] { showOwnHelp(); };
        actions.closed = [this](ViewerWindow& window) { closed(window); };
        windows_.push_back(std::make_unique<ViewerWindow>(path, std::move(model), actions));
        ViewerWindow* window = windows_.back().get();
        window->show();
        everOpened_ = true;
        if (faulty) {
            window->setStatus("This file has faults; parts of it are shown as text.");
            if (interactive) {
                fl_message("%s", problems.c_str());
            }
        }
        return window;
    }

    void openChosenFile() {
        const char* chosen = fl_file_chooser(
            "Open a Varox flat file", "Flat files (*.{vff,nfo,VFF,NFO})\tAll files (*)", nullptr);
        if (chosen) {
            open(chosen, 1, true);
        }
    }

    void showOwnHelp() {
        std::string path = ProgramFile("nfo/gtxhelp.nfo");
        // Mode 2 reuses a help window that is already up; when the query finds no record, it comes
        // forward at the place it had.
        ViewerWindow* window = open(path, 2, true);
        if (!window) {
            return;
        }
        if (std::optional<uint32_t> record = RunQuery(window->model(), kViewerHelpQuery, false)) {
            window->goToRecord(*record);
        }
        window->show();
    }

    void closed(ViewerWindow& window) {
        if (serving_) {
            server_.infobaseClosed(window.path());
        }
        // The call comes from inside the window's own hide(), so the window may not be deleted
        // here.
        closed_.push_back(&window);
    }

    // Windows are deleted outside their own callbacks.
    void deleteClosed() {
        // The pointers are only compared, never followed, so a window queued twice is erased once
        // and its second turn finds nothing.
        for (ViewerWindow* window : closed_) {
            auto found = std::find_if(windows_.begin(), windows_.end(),
                                      [window](const auto& w) { return w.get() == window; });
            if (found != windows_.end()) {
                windows_.erase(found);
            }
        }
        closed_.clear();
    }

    // FLTK's descriptor and timer callbacks are plain functions and reach the viewer through this,
    // so only one ViewerApp may live at a time.
    static inline ViewerApp* app_ = nullptr;
    bool helpMode_;
    HelpServer server_;
    bool serving_ = false;
    bool everOpened_ = false;
    bool idleTimedOut_ = false;
    std::vector<std::unique_ptr<ViewerWindow>> windows_;
    std::vector<ViewerWindow*> closed_;
};

}  // namespace

int RunViewerApp(const std::vector<std::string>& files, bool helpMode) {
    fl_register_images();
    Fl::scheme("gtk+");
    ViewerApp app(helpMode);
    return app.run(files);
}

}  // namespace gtrx
