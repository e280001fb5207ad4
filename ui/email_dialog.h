// The e-mail dialog: asks for the user's address until one is given.
#pragma once

#include "engine/front_end.h"
#include "engine/job_settings.h"

namespace gtrx {

// Runs the dialog, modal and without an owner, until an address (or a name)
// other than PlaceholderEmail is given; it becomes settings.email. OK, Return
// and Esc all try to leave it; F1 and Help show help topic 71.
void RunEmailDialog(JobSettings& settings, FrontEnd& frontEnd);

}  // namespace gtrx
