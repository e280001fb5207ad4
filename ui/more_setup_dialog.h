// The More Setup dialog: the bounds of the links a run follows beyond their
// servers, and what a site behind a login needs.
#pragma once

#include <string>
#include <string_view>

#include "engine/front_end.h"
#include "engine/job_settings.h"
#include "platform/window.h"

namespace gtrx {

// Runs the dialog, modal and owned by owner. The include and exclude fields
// show the patterns parted by blanks (a normalised URL holds none, so no
// pattern needs one), the header field the header lines parted by "|". OK
// checks each pattern and header line and stores all of them once every one
// passed; a bad one is refused in its field. Cancel stores nothing.
void RunMoreSetupDialog(JobSettings& settings, FrontEnd& frontEnd, platform::WindowHandle owner);

// Lines (one a line) as one field shows them, parted by separator, and the
// field's text back as lines: parts cut at separator, blanks around them
// dropped, empty ones skipped.
std::string JoinedLines(std::string_view lines, std::string_view separator);
std::string SplitField(std::string_view text, char separator);

}  // namespace gtrx
