/*
 * Submits one message file to a mail server over the session's control connection. SendMail wraps
 * the addresses in angle brackets and drives a Submission through connect, submit and close. The
 * submission is a strict sequence in which each command must get its expected reply code before
 * the next is sent, and the first failure ends it. The status texts follow the same steps.
 */
#include "netlib/smtp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "netlib/command_reply.h"
#include "netlib/dot_stuffing.h"
#include "netlib/errors.h"
#include "netlib/ftp_client.h"
#include "netlib/reporting.h"
#include "netlib/session.h"
#include "netlib/socket_layer.h"

namespace trovel {
namespace {

constexpr size_t kFileBlock = 4096;

// Sends the message file at path as the data of DATA: dot-stuffed and ended
// (dot_stuffing.h). False with error 25 (no connection), 20 (the file cannot
// be read) or 26 (a short send).
bool SendMessageData(TransactionContext& control, const char* path) {
    Session& session = *control.session;
    if (control.socket == -1) {
        return ReportError(session, kErrSocket);
    }
    int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return ReportError(session, kErrTempFile);
    }
    DotStuffing stuffing;
    std::string data;
    uint64_t sent = 0;
    // Starting count at 1 lets the first read happen. The read that returns 0 still goes through
    // the body once, to send what Finish adds, so an empty file also gets its ending. One
    // DotStuffing object serves all blocks, because a line may run across a block boundary.
    for (ssize_t count = 1; count > 0;) {
        char block[kFileBlock];
        count = read(file, block, sizeof block);
        if (count < 0) {
            close(file);
            return ReportError(session, kErrTempFile);
        }
        data.clear();
        if (count > 0) {
            stuffing.Take(std::string_view(block, static_cast<size_t>(count)), data);
        } else {
            stuffing.Finish(data);
        }
        // A partial send counts as failure; the rest is not tried again.
        if (SendOnConnection(control, data.data(), data.size()) !=
            static_cast<ssize_t>(data.size())) {
            close(file);
            return ReportError(session, kErrSendOnSocket);
        }
        sent += data.size();
    }
    close(file);
    Trace(TraceKind::kSocket, "Total bytes sent: %llu", static_cast<unsigned long long>(sent));
    return true;
}

// The command exchanges of one submission on the session's control
// connection.
class Submission {
  public:
    explicit Submission(Session& session) : session_(session), control_(session.contexts.control) {}

    bool connect(const FetchRecord& record);
    bool submit(const std::string& sender, const std::string& recipient, const char* messagePath);
    void close() { T_Close(control_); }

  private:
    bool command(std::string_view command, std::string_view argument,
                 std::string_view expectedCode) {
        return SendCommand(control_, command, argument, expectedCode, reply_);
    }

    Session& session_;
    TransactionContext& control_;
    char reply_[kReplySize] = {};
};

bool Submission::connect(const FetchRecord& record) {
    // FTP uses the same control context. An open FTP connection has to be closed before
    // ResetContext sets the socket to -1, or its descriptor would be lost.
    if (FtpControlConnectionOpen(session_)) {
        CloseFtpConnections(session_);
    }
    ResetContext(control_, "smtp");
    SetStatus(session_, "Connecting to: %s", record.host);
    if (!T_Connect(control_, record)) {
        return false;
    }
    // The server speaks first: its greeting must be read before HELO, or it would be taken for the
    // reply to that command.
    if (!ReceiveReply(control_, reply_, "220")) {
        T_Close(control_);
        return false;
    }
    return true;
}

bool Submission::submit(const std::string& sender, const std::string& recipient,
                        const char* messagePath) {
    char localAddress[INET_ADDRSTRLEN];
    // The address of this end of the connection serves as the HELO argument, so the connection
    // must already be up.
    if (!T_GetLocalAddress(control_, localAddress)) {
        return false;
    }
    SetStatus(session_, "HELO %s", localAddress);
    if (!command("HELO ", localAddress, "250")) {
        return false;
    }
    SetStatus(session_, "RSET");
    if (!command("RSET", "", "230")) {
        return false;
    }
    SetStatus(session_, "MAIL FROM: %s", sender.c_str());
    if (!command("MAIL FROM:", sender, "250")) {
        return false;
    }
    SetStatus(session_, "RCPT TO: %s", recipient.c_str());
    if (!command("RCPT TO:", recipient, "250")) {
        return false;
    }
    SetStatus(session_, "DATA");
    // The order of the three conditions matters: the file goes out only after 354 has invited it,
    // and the 250 read last answers the data, not the DATA command.
    if (!command("DATA", "", "354") || !SendMessageData(control_, messagePath) ||
        !ReceiveReply(control_, reply_, "250")) {
        return false;
    }
    SetStatus(session_, "QUIT");
    return command("QUIT", "", "221");
}

}  // namespace

int SendMail(Session& session, FetchRecord& record, const char* sender, const char* recipient,
             const char* messagePath) {
    if (!sender || !recipient || !messagePath) {
        return ReportError(session, kErrMail);
    }
    Submission submission(session);
    // No close is needed on this path: when the greeting is refused, connect has closed the
    // connection itself.
    if (!submission.connect(record)) {
        return 0;
    }
    bool sent = submission.submit("<" + std::string(sender) + ">",
                                  "<" + std::string(recipient) + ">", messagePath);
    // Closes after success and failure alike, since submit returns early without closing.
    submission.close();
    if (!sent) {
        // Becomes the session's last error even when a step has already reported a more specific
        // one, such as an unreadable message file. A progress receiver gets both, in that order.
        ReportError(session, kErrMail);
    }
    SetStatus(session, " ");
    return sent ? 1 : 0;
}

}  // namespace trovel
