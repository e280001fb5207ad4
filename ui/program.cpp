/*
 * Brings the program up step by step, runs the main window and takes everything down again. The
 * network library is bound and the settings loaded before the sockets start, and the library
 * itself is started last, just around the main window. A step that fails shows a message and
 * returns kStartupFailed. One JobSettings object is shared by reference from loading to saving, so
 * whatever the dialogs change in it is what gets saved.
 */
#include "ui/program.h"

#include <memory>
#include <new>

#include "binding/trovel_binding.h"
#include "engine/job_settings.h"
#include "engine/robots.h"
#include "engine/run_messages.h"
#include "platform/dialog.h"
#include "platform/settings_store.h"
#include "ui/email_dialog.h"
#include "ui/help_link.h"
#include "ui/icons.h"
#include "ui/main_window.h"
#include "ui/windowed_front_end.h"

namespace gtrx {
namespace {

constexpr int kStartupFailed = 1;

// The lowest version accepted is 1.1: 1.0 is refused, while 2.0 passes on its major number alone.
bool SupportedSocketsVersion(const platform::SocketsVersion& version) {
    return version.major >= 2 || (version.major == 1 && version.minor >= 1);
}

// Runs from the e-mail question to the end of the main window, with the
// library started; the main window's exit code.
int RunInteractive(JobSettings& settings, WindowedFrontEnd& frontEnd,
                   const NetLibraryEntryPoints& library) {
    // The placeholder marks an address not yet given; the setup dialog also stores it when its
    // e-mail field is left empty.
    if (settings.email == PlaceholderEmail) {
        RunEmailDialog(settings, frontEnd);
    }
    // Start-up and shutdown enclose the main window, so its runs find the library started and the
    // agent name set.
    library.StartupTrovel();
    library.SetUserAgent(kAgentName);
    int exitCode = MainWindow(settings, frontEnd, library).run();
    library.ShutdownTrovel();
    return exitCode;
}

}  // namespace

ProgramServices ProgramServices::Defaults() {
    ProgramServices services;
    services.libraryCandidates = TrovelBinding::DefaultCandidates();
    services.startSockets = [] { return std::optional(platform::StartupSockets()); };
    return services;
}

int RunWindowedProgram(const ProgramServices& services) {
    RegisterProgramIcons();
    TrovelBinding binding;
    WindowedFrontEnd frontEnd;
    if (binding.bind(services.libraryCandidates) != TrovelBinding::Result::kBound) {
        ShowMessage(frontEnd, 0, false, IdNetLibraryMissing);
        return kStartupFailed;
    }
    std::unique_ptr<JobSettings> settings;
    try {
        settings = std::make_unique<JobSettings>();
    } catch (const std::bad_alloc&) {
        ShowMessage(frontEnd, 0, false, IdOutOfMemory);
        return kStartupFailed;
    }
    platform::SettingsStore store(services.configDirectory);
    LoadJobSettings(*settings, store);

    std::optional<platform::SocketsVersion> version = services.startSockets();
    if (!version) {
        ShowMessage(frontEnd, 0, false, IdWinsockMissing);
        return kStartupFailed;
    }
    if (!SupportedSocketsVersion(*version)) {
        ShowMessage(frontEnd, 0, false, IdWinsockVersion, {version->major, version->minor});
        // The sockets did start here, only with too old a version, so they must be cleaned up. The
        // returns above this one have no sockets to undo.
        platform::CleanupSockets();
        return kStartupFailed;
    }
    platform::SetHelpKeyHook(true);
    InitHelpLink();

    int exitCode = RunInteractive(*settings, frontEnd, binding.entryPoints());

    ShutdownHelpLink();
    platform::SetHelpKeyHook(false);
    platform::CleanupSockets();
    // Saves whatever exit code the main window gave. A failed save replaces that code.
    if (!SaveJobSettings(*settings, store)) {
        exitCode = kStartupFailed;
        ShowMessage(frontEnd, 0, false, IdSavingSetupFailed);
    }
    return exitCode;
}

}  // namespace gtrx
