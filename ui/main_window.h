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
// status window before the window comes back. The settings, front-end and
// entry points must outlive the object.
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
    void start(platform::Dialog& dialog);
    // Steps of Start that check the window's fields; false when one refused.
    bool readOrigin(platform::Dialog& dialog, std::string& projectFile, std::string& url);
    bool readDestination(platform::Dialog& dialog);
    bool readLinkOptions(platform::Dialog& dialog);
    // Runs the retrieval to its end.
    void retrieve(const std::string& projectFile, const std::string& url);

    JobSettings& settings_;
    WindowedFrontEnd& frontEnd_;
    const NetLibraryEntryPoints& library_;
};

// The About box, modal and owned by owner.
void RunAboutBox(platform::WindowHandle owner);

}  // namespace gtrx
