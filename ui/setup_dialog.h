// The setup dialog: the settings that the main window does not show.
#pragma once

#include "engine/front_end.h"
#include "engine/job_settings.h"
#include "platform/window.h"

namespace gtrx {

// Runs the dialog, modal and owned by owner. OK checks the fields in order
// and stores each one as soon as it has passed, so that values before a
// field that fails keep their new values; Cancel stores nothing more. A
// politeness pause below kMinSavedSeconds is questioned first. More... opens
// the More Setup dialog, whose OK stores its settings at once.
void RunSetupDialog(JobSettings& settings, FrontEnd& frontEnd, platform::WindowHandle owner);

}  // namespace gtrx
