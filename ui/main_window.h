// The main window: where a run starts, where it writes, how far it goes.
#pragma once

#include <string>

#include "engine/job_settings.h"
#include "engine/net_library.h"
#include "platform/dialog.h"
#include "ui/windowed_front_end.h"

namespace gtrx {

// The program's one window outside a run, a modal dialog that lasts until
// Exit (the button, Esc or the close box). Start checks the choices, writes
// them into the settings, hides the window and runs the retrieval with the
// status window before the window comes back. Update does the same as an
// update from the destination's cache. Either first offers to resume the
// destination's unfinished run of the same gather, when its cache holds one. The settings,
// front-end and entry points must outlive the object.
class MainWindow {
  public:
    MainWindow(JobSettings& settings, WindowedFrontEnd& frontEnd,
               const NetLibraryEntryPoints& library)
        : settings_(settings), frontEnd_(frontEnd), library_(library) {}

    // Runs the window; the value it ends with (0 for Exit).
    int run();

  private:
    intptr_t onMessage(platform::Dialog& dialog, uint32_t message, uintptr_t wParam);
    void onInit(platform::Dialog& dialog);
    void onCommand(platform::Dialog& dialog, int id);
    void chooseMode(platform::Dialog& dialog, bool urlMode);
    void enableLinkOptions(platform::Dialog& dialog, bool follow);
    void start(platform::Dialog& dialog, bool update);
    // Steps of Start that check the window's fields; false when one refused.
    bool readOrigin(platform::Dialog& dialog, std::string& projectFile, std::string& url);
    // exists: a file is there, which the run would replace.
    bool readDestination(platform::Dialog& dialog, bool& exists);
    bool readLinkOptions(platform::Dialog& dialog);
    // Sets how the run uses the cache, asking whether to resume an
    // unfinished run and, for a new one, whether to replace the existing
    // destination (not asked of an update, which is meant to); false when
    // the person said no to that.
    bool chooseRun(platform::Dialog& dialog, const std::string& projectFile, const std::string& url,
                   bool update, bool exists);
    // Runs the retrieval to its end.
    void retrieve(const std::string& projectFile, const std::string& url);

    JobSettings& settings_;
    WindowedFrontEnd& frontEnd_;
    const NetLibraryEntryPoints& library_;
};

// The About box, modal and owned by owner.
void RunAboutBox(platform::WindowHandle owner);

}  // namespace gtrx
