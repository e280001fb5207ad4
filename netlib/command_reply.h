// Command exchanges on the control connections of FTP and SMTP: one command
// line out, the first 82 bytes of the reply back, judged by its first digit.
// News replies are judged the same way.
#pragma once

#include <stddef.h>

#include <string_view>

#include "netlib/transaction_context.h"

namespace trovel {

// Size of a reply buffer: the first bytes of a reply that T_RecvReply keeps,
// and their terminator.
constexpr size_t kReplySize = 83;

// The reply line up to its first CR or LF.
std::string_view ReplyLine(std::string_view received);

// A reply is accepted when it begins with the first digit of the expected
// code ("200" accepts 200 and 201).
bool ReplyAccepted(std::string_view reply, std::string_view expectedCode);

// Receives one reply into reply (kReplySize bytes) and judges it against
// expectedCode. The buffer is emptied first, so that a connection that is
// closed or cancelled gives an empty reply, which is refused.
bool ReceiveReply(TransactionContext& context, char* reply, std::string_view expectedCode);

// How the argument of a command appears in the trace.
enum class TraceArgument { kShown, kMasked };

// Sends command, argument and CR LF, then receives and judges the reply as
// ReceiveReply does. An argument holding CR or LF, which would end the
// command early and start another, is refused unsent.
bool SendCommand(TransactionContext& context, std::string_view command, std::string_view argument,
                 std::string_view expectedCode, char* reply,
                 TraceArgument traceArgument = TraceArgument::kShown);

}  // namespace trovel
