// The SMTP client behind MailSMTP: submits one prepared message.
#pragma once

#include "netlib/trovel32.h"

namespace trovel {

class Session;

// Sends the message file at messagePath, byte for byte, as mail from sender
// to recipient (each sent inside angle brackets) through the server at
// record's host and port. The file must hold the complete message data,
// dot-stuffed and ending with the line ".". 1 when the server accepted the
// message and the connection ended; 0 after a connection or greeting failure
// (with the socket layer's error id, if any), else with error 31. A kept FTP
// connection is closed first: mail uses the same control context.
int SendMail(Session& session, FetchRecord& record, const char* sender, const char* recipient,
             const char* messagePath);

}  // namespace trovel
