// What the window tests share: the headless backend, the real network
// library, settings without a log, and the program's front-end.
#pragma once

#include <gtest/gtest.h>

#include "binding/trovel_binding.h"
#include "engine/job_settings.h"
#include "platform/headless_dialogs.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/recording_help_link.h"
#include "ui/icons.h"
#include "ui/windowed_front_end.h"

namespace gtrx::test {

class WindowsTest : public testing::Test {
  protected:
    WindowsTest() {
        RegisterProgramIcons();
        platform::SetHelpKeyHook(true);
        ShownHelpTopics().clear();
        binding.bind({GTRX_BIN_DIR "/libtrovel32.so"});
        binding.entryPoints().StartupTrovel();
        settings.logfile.clear();
        settings.seconds = 0;
        settings.email = "tester@example.org";
    }
    ~WindowsTest() override {
        binding.entryPoints().ShutdownTrovel();
        platform::SetHelpKeyHook(false);
    }

    // The texts of the message boxes shown so far.
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const platform::MessageBoxRequest& box : backend.boxes()) {
            texts.push_back(box.text);
        }
        return texts;
    }

    TempDir dir;
    platform::HeadlessBackend backend;
    platform::ScopedDialogBackend scoped{backend};
    TrovelBinding binding;
    WindowedFrontEnd frontEnd;
    JobSettings settings = DefaultJobSettings();
};

}  // namespace gtrx::test
