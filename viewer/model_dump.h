// gtxview --dump: an infobase as plain text, for scripts and tests.
#pragma once

#include <ostream>

#include "flatfile/flat_file_model.h"

namespace gtrx {

// Writes the model as UTF-8 text: the definition files and objects of the
// header, then each page ("== Page N: title", its URL), each record with a
// level name on a line of its own ("[Heading 2] Setting up:"), the text with
// its line and paragraph breaks, notes in braces, destinations as
// "[#name]", links as "text [-> destination]" or "text [run: command]" and
// objects as "[object name: file]". Styles and comments are left out.
void DumpInfobase(const FlatFileModel& model, std::ostream& out);

}  // namespace gtrx
