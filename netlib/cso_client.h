// The CSO phone-book lookup: asks the person for a query, sends it to the
// server that a Gopher item of type "2" names and turns the matching entries
// into an HTML page in record.resultFile.
#pragma once

#include "netlib/trovel32.h"

namespace trovel {

class Session;

// Runs one lookup for internal type 40 on the control context. 1 with the
// page in record.resultFile. 0 when the dialog was cancelled (nothing
// changed, no error id), the connection or the query failed (the socket
// layer's error id), the response was cut short by Abort or a receive error
// (error 27), or the page could not be written (error 20; the response is
// then left as received).
int CsoLookup(Session& session, FetchRecord& record);

}  // namespace trovel
