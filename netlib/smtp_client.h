// The SMTP client behind MailSMTP: submits one prepared message.
#pragma once

#include "netlib/trovel32.h"

namespace trovel {

class Session;

// Sends the message file at messagePath as mail from sender to recipient
// (each sent inside angle brackets) through the server at record's host and
// port. The file holds the message as it is to arrive: the library
// dot-stuffs its lines and ends the data with CR LF "." CR LF; every other
// byte goes as it is. 1 when the server accepted the
// message and the connection ended; 0 after a connection or greeting failure
// (with the socket layer's error id, if any), else with error 31. A kept FTP
// connection is closed first: mail uses the same control context.
int SendMail(Session& session, FetchRecord& record, const char* sender, const char* recipient,
             const char* messagePath);

}  // namespace trovel
