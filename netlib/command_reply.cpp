/*
 * Runs one command exchange: the line is built and sent, then one reply is read and judged by its
 * first digit. A failure at any step gives false, so callers can chain exchanges and stop at the
 * first refusal.
 */
#include "netlib/command_reply.h"

#include <string.h>

#include <string>

#include "netlib/reporting.h"
#include "netlib/socket_layer.h"

namespace trovel {

std::string_view ReplyLine(std::string_view received) {
    // Without a line break the search gives npos, and substr then keeps the whole text.
    return received.substr(0, received.find_first_of("\r\n"));
}

bool ReplyAccepted(std::string_view reply, std::string_view expectedCode) {
    return !reply.empty() && !expectedCode.empty() && reply[0] == expectedCode[0];
}

bool ReceiveReply(TransactionContext& context, char* reply, std::string_view expectedCode) {
    memset(reply, 0, kReplySize);
    T_RecvReply(context, reply, ReplySyntax::kNumbered);
    return ReplyAccepted(ReplyLine(reply), expectedCode);
}

bool SendCommand(TransactionContext& context, std::string_view command, std::string_view argument,
                 std::string_view expectedCode, char* reply, TraceArgument traceArgument) {
    if (argument.find_first_of("\r\n") != std::string_view::npos) {
        Trace(TraceKind::kTransactions, "Refused to send a line break in: %.*s",
              static_cast<int>(command.size()), command.data());
        return false;
    }
    std::string line = std::string(command) + std::string(argument) + "\r\n";
    bool sent =
        traceArgument == TraceArgument::kShown
            ? T_Send(context, line.c_str())
            : T_SendMasked(context, line.c_str(), (std::string(command) + "****\r\n").c_str());
    // When sending fails, no reply is awaited and the caller's buffer keeps what it held before.
    return sent && ReceiveReply(context, reply, expectedCode);
}

}  // namespace trovel
