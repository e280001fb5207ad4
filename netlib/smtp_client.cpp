/*
 * Submits one message over SMTP on the library's control context. SendMail checks its arguments,
 * lets Connect open the connection and read the greeting, then has Submit run the dialogue, where
 * a command goes out only after the one before it got its expected reply code. All replies land in
 * one shared buffer, so it holds the latest one at most.
 */
#include "netlib/smtp_client.h"

#include <arpa/inet.h>

#include <string>

#include "netlib/command_reply.h"
#include "netlib/errors.h"
#include "netlib/ftp_client.h"
#include "netlib/library_state.h"
#include "netlib/reporting.h"
#include "netlib/socket_layer.h"

namespace trovel {
namespace {

char reply[kReplySize];

TransactionContext& Control() {
    return Library().contexts->control;
}

bool Command(std::string_view command, std::string_view argument, std::string_view expectedCode) {
    return SendCommand(Control(), command, argument, expectedCode, reply);
}

bool Connect(const FetchRecord& record) {
    // Has to come before the reset, because a kept FTP connection lives in this same control
    // context.
    if (FtpControlConnectionOpen()) {
        CloseFtpConnections();
    }
    ResetContext(Control(), "smtp");
    SetStatus("Connecting to: %s", record.host);
    if (!T_Connect(Control(), record)) {
        return false;
    }
    if (!ReceiveReply(Control(), reply, "220")) {
        T_Close(Control());
        return false;
    }
    return true;
}

bool Submit(const std::string& sender, const std::string& recipient, const char* messagePath) {
    char localAddress[INET_ADDRSTRLEN];
    if (!T_GetLocalAddress(Control(), localAddress)) {
        return false;
    }
    SetStatus("HELO %s", localAddress);
    if (!Command("HELO ", localAddress, "250")) {
        return false;
    }
    SetStatus("RSET");
    if (!Command("RSET", "", "230")) {
        return false;
    }
    SetStatus("MAIL FROM: %s", sender.c_str());
    if (!Command("MAIL FROM:", sender, "250")) {
        return false;
    }
    SetStatus("RCPT TO: %s", recipient.c_str());
    if (!Command("RCPT TO:", recipient, "250")) {
        return false;
    }
    SetStatus("DATA");
    // The file goes out only after 354, and 250 answers the complete data. Nothing here adds the
    // closing "." line, so without it in the file the server would go on waiting for more.
    if (!Command("DATA", "", "354") || !T_SendFile(Control(), messagePath) ||
        !ReceiveReply(Control(), reply, "250")) {
        return false;
    }
    SetStatus("QUIT");
    return Command("QUIT", "", "221");
}

}  // namespace

int SendMail(FetchRecord& record, const char* sender, const char* recipient,
             const char* messagePath) {
    if (!sender || !recipient || !messagePath) {
        return ReportError(kErrMail);
    }
    // Returns without error 31, so that an id the socket layer has reported stays the last error.
    if (!Connect(record)) {
        return 0;
    }
    bool sent =
        Submit("<" + std::string(sender) + ">", "<" + std::string(recipient) + ">", messagePath);
    T_Close(Control());
    if (!sent) {
        ReportError(kErrMail);
    }
    SetStatus(" ");
    return sent ? 1 : 0;
}

}  // namespace trovel
