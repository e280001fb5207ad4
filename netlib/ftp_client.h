// The FTP client: logs in with the record's login id and password, walks the
// URL path with CWD and retrieves a file (RETR) or a directory listing (LIST,
// turned into an HTML page) over an active-mode data connection. The control
// connection is kept after a transfer; the next ftp request for the same
// server and login reuses it, moving relative to the directory it is in.
#pragma once

#include "netlib/trovel32.h"

namespace trovel {

class Session;

// Fetches record.selector from record.host and port into record.resultFile.
// 1 on success: for a directory, url and selector get a trailing "/" and
// contentType "text/html". 0 on failure, with error 1, 7 (after 18 or 19 for
// an empty login id or password), 8 (listing, also after 20 when its page
// cannot be written) or 9 (file), or with none when a directory on the way
// is refused. A transfer the server cuts short fails.
int FtpRetrieve(Session& session, FetchRecord& record);

// Closes the control connection and any data connection, kept or in use.
void CloseFtpConnections(Session& session);

// True while a control connection is open, kept or in use.
bool FtpControlConnectionOpen(Session& session);

}  // namespace trovel
