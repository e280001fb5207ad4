// The Gopher client: sends a selector, stores the answer in
// record.resultFile and turns text documents, menus and search answers into
// HTML pages. Files, images and sounds are left as received.
#pragma once

#include "netlib/trovel32.h"

namespace trovel {

class Session;

// Retrieves record.selector (which begins with its item type character) from
// record.host and port for the Gopher types 10 to 16. 1 on success; 0 with
// error 1 (connect), 15 (send, or a selector holding a line break), 10
// (receive), 11 (menu or search page) or 20 (text page). A page that fails
// leaves the received file in resultFile.
int GopherRetrieve(Session& session, FetchRecord& record);

}  // namespace trovel
