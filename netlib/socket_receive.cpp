// The receiving half of the socket layer (socket_layer.h).
#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "netlib/bounded_text.h"
#include "netlib/errors.h"
#include "netlib/reporting.h"
#include "netlib/result_file.h"
#include "netlib/session.h"
#include "netlib/socket_layer.h"
#include "platform/socket.h"

namespace trovel {
namespace {

constexpr size_t kReplyPeek = 2048;
constexpr size_t kReplyPiece = 82;
constexpr size_t kFirstLineBytes = 64;
constexpr size_t kSelectionFirstLineBytes = 80;
constexpr int kReplyPauseMs = 1000;
// A reply longer than this is no reply: a server could send one without end.
constexpr uint32_t kMaxReplyBytes = 64 * 1024;
constexpr size_t kLongestEndMarker = sizeof "\n200:Ok." - 1;

bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// Waits until more data, or the peer's close, is there; the progress window
// hears the count before a wait. False when the wait failed or was cancelled.
bool WaitForMore(TransactionContext& context, ByteCountReports& reports) {
    if (context.socket == -1) {
        return false;
    }
    if (platform::WaitReadable(context.socket, 0) == platform::WaitResult::kReady) {
        return true;
    }
    reports.catchUp(context.byteCount);
    return context.socket != -1 &&
           platform::WaitReadable(context.socket, -1) == platform::WaitResult::kReady;
}

// Copies the first bytes of a block into a line buffer, stopping at a NUL.
void CopyFirstLine(char* line, size_t lineSize, const char* block, size_t count, size_t limit) {
    std::string_view text(block, std::min(count, limit));
    CopyText(line, lineSize, text.substr(0, text.find('\0')));
}

bool Contains(std::string_view block, std::string_view marker) {
    return block.find(marker) != std::string_view::npos;
}

bool IsEndOfResponse(int32_t type, std::string_view block) {
    if (IsNewsType(type)) {
        return Contains(block, "\r\n.\r\n") || Contains(block, "\n.\n") ||
               Contains(block, "\n200:Ok.");
    }
    return type == kTypeCso && Contains(block, "\n200:Ok.");
}

// Whether the end marker of a news or CSO response lies in block or straddles
// it and the block before, whose last bytes carry holds; carry then takes this
// block's last bytes.
bool EndMarkerFound(int32_t type, std::string& carry, std::string_view block) {
    std::string seam = carry;
    seam.append(block.substr(0, kLongestEndMarker - 1));
    bool found = IsEndOfResponse(type, seam) || IsEndOfResponse(type, block);
    std::string_view tail = block.size() >= kLongestEndMarker - 1 ? block : seam;
    carry = tail.substr(tail.size() - std::min(tail.size(), kLongestEndMarker - 1));
    return found;
}

// A refusal in the first block of a news or CSO response ends it at once.
bool IsRefusal(int32_t type, std::string_view firstBlock) {
    if (IsNewsType(type) && !firstBlock.starts_with('2')) {
        Trace(TraceKind::kDetails, "T_RecvSelToFile() break;(out) for NNTP actuating");
        return true;
    }
    if (type == kTypeCso && !Contains(firstBlock.substr(0, kSelectionFirstLineBytes), "200:")) {
        Trace(TraceKind::kDetails, "T_RecvSelToFile() break;(out) for CSO actuating");
        return true;
    }
    return false;
}

// Receives into the receive buffer the bytes of the reply that have arrived,
// leaving on the socket what follows the reply's last line: the next reply.
// The count taken, 0 when the peer has closed, -1 on an error.
ssize_t TakeReplyBytes(int socket, char* receiveBuffer, ReplyScanner& scanner) {
    ssize_t arrived = recv(socket, receiveBuffer, kReplyPeek, MSG_PEEK | MSG_DONTWAIT);
    if (arrived <= 0) {
        return arrived;
    }
    size_t taken = scanner.Take(std::string_view(receiveBuffer, arrived));
    return recv(socket, receiveBuffer, taken, MSG_DONTWAIT);
}

// Keeps the first line of a selection's first block; true when the block
// is the server's refusal, which ends the selection.
bool TakeFirstBlock(Session& session, const char* block, size_t count) {
    CopyFirstLine(session.selectionFirstLine, sizeof session.selectionFirstLine, block, count,
                  kSelectionFirstLineBytes);
    Trace(TraceKind::kTransactions, "Receive: %s", session.selectionFirstLine);
    return IsRefusal(session.currentType, std::string_view(block, count));
}

// Receives blocks into context's open file until the peer closes, the end
// marker or a refusal comes, the response passes limit, or a wait fails;
// kFileError, the file left as StoreBytes leaves it, when a block could not
// be stored.
SelectionEnd ReceiveSelection(TransactionContext& context, uint64_t limit,
                              ByteCountReports& reports) {
    Session& session = *context.session;
    char* receiveBuffer = session.buffers->receive;
    std::string endMarkerCarry;
    for (bool first = true;; first = false) {
        Trace(TraceKind::kSocket, "Blocking recv() on socket %d", context.socket);
        ssize_t count = platform::RecvOnSocket(context.socket, receiveBuffer, kReceiveBlock);
        if (count < 0) {
            Trace(TraceKind::kSocket, "Error while blocking during recv()\n");
            return SelectionEnd::kCutShort;
        }
        Trace(TraceKind::kDetails, "Recv()ed %d bytes on socket %d.\n", static_cast<int>(count),
              context.socket);
        if (count == 0) {
            return SelectionEnd::kClosed;
        }
        if (context.byteCount + static_cast<uint64_t>(count) > limit) {
            Trace(TraceKind::kDetails, "Response longer than %llu bytes given up\n",
                  static_cast<unsigned long long>(limit));
            return SelectionEnd::kTooLarge;
        }
        context.byteCount += static_cast<uint32_t>(count);
        if (!StoreBytes(context, receiveBuffer, count)) {
            return SelectionEnd::kFileError;
        }
        reports.received(context.byteCount);
        if (first && TakeFirstBlock(session, receiveBuffer, count)) {
            return SelectionEnd::kEnded;
        }
        if (EndMarkerFound(session.currentType, endMarkerCarry,
                           std::string_view(receiveBuffer, count))) {
            Trace(TraceKind::kDetails, "End of transmission sequence found\n");
            return SelectionEnd::kEnded;
        }
        if (!WaitForMore(context, reports)) {
            Trace(TraceKind::kSocket, "Error while blocking during select()\n");
            return SelectionEnd::kCutShort;
        }
    }
}

}  // namespace

ssize_t T_RecvAvailable(TransactionContext& context, char* buffer, size_t size,
                        ByteCountReports& reports) {
    if (context.socket == -1) {
        return -1;
    }
    ssize_t count = RecvWithoutWaiting(context, buffer, size);
    if (count >= 0 || !WouldBlock(errno)) {
        return count;
    }
    reports.catchUp(context.byteCount);
    // The window may have aborted the transfer meanwhile.
    return context.socket == -1 ? -1 : RecvOnConnection(context, buffer, size);
}

int T_RecvToFile(TransactionContext& context, char* firstLine) {
    context.file = -1;
    context.byteCount = 0;
    memset(firstLine, 0, kFirstLineSize);
    if (context.socket == -1) {
        return 1;
    }
    if (!OpenTargetFile(context)) {
        return 0;
    }
    ByteCountReports reports(*context.session);
    char* block = context.session->buffers->receive;
    for (bool first = true;; first = false) {
        Trace(TraceKind::kSocket, "Blocking recv() on socket %d", context.socket);
        ssize_t count = T_RecvAvailable(context, block, kReceiveBlock, reports);
        if (count == 0) {
            break;
        }
        if (count < 0) {
            ReportError(*context.session, kErrRecvOnSocket);
            CloseTargetFile(context);
            return 0;
        }
        if (first) {
            CopyFirstLine(firstLine, kFirstLineSize, block, count, kFirstLineBytes);
            Trace(TraceKind::kTransactions, "Receive: %s", firstLine);
        }
        Trace(TraceKind::kDetails, "Recv()ed %d bytes on socket %d.\n", static_cast<int>(count),
              context.socket);
        context.byteCount += static_cast<uint32_t>(count);
        if (!StoreBytes(context, block, count)) {
            return 0;
        }
        reports.received(context.byteCount);
    }
    reports.catchUp(context.byteCount);
    if (!CloseTargetFile(context)) {
        return ReportError(*context.session, kErrTempFile);
    }
    Trace(TraceKind::kDetails, "File closed: %s", context.fileName);
    Trace(TraceKind::kDetails, "Total bytes written to %s: %lu.\n", context.fileName,
          static_cast<unsigned long>(context.byteCount));
    return 1;
}

int T_RecvReply(TransactionContext& context, char* line, ReplySyntax syntax) {
    ReplyScanner scanner(syntax);
    char* receiveBuffer = context.session->buffers->receive;
    std::string head;
    uint32_t replyBytes = 0;
    // The first wait has no time limit; a reply that has begun ends at its
    // last line, or else after a pause of a second.
    for (int waitMs = -1; context.socket != -1 && !scanner.complete(); waitMs = kReplyPauseMs) {
        platform::WaitResult wait = platform::WaitReadable(context.socket, waitMs);
        if (wait == platform::WaitResult::kTimedOut) {
            break;
        }
        ssize_t count = wait == platform::WaitResult::kReady && context.socket != -1
                            ? TakeReplyBytes(context.socket, receiveBuffer, scanner)
                            : -1;
        if (count < 0) {
            Trace(TraceKind::kSocket, "Error while blocking during recv()\n");
            break;
        }
        if (count == 0) {
            break;
        }
        head.append(receiveBuffer, std::min(static_cast<size_t>(count), kReplyPiece - head.size()));
        context.byteCount += static_cast<uint32_t>(count);
        replyBytes += static_cast<uint32_t>(count);
        if (replyBytes > kMaxReplyBytes) {
            // The rest of it would be taken for the replies that follow.
            Trace(TraceKind::kTransactions, "Reply longer than %u bytes refused", kMaxReplyBytes);
            ReportError(*context.session, kErrReplyTooLong);
            T_Close(context);
            return 1;
        }
    }
    if (!head.empty()) {
        CopyText(line, kReplyPiece + 1, std::string_view(head).substr(0, head.find('\0')));
        Trace(TraceKind::kTransactions, "Receive: %s", line);
    }
    return 1;
}

SelectionEnd T_RecvSelToFile(TransactionContext& context, uint64_t limit) {
    Session& session = *context.session;
    context.file = -1;
    context.byteCount = 0;
    memset(session.selectionFirstLine, 0, sizeof session.selectionFirstLine);
    if (context.socket == -1) {
        return SelectionEnd::kCutShort;
    }
    if (!OpenTargetFile(context)) {
        return SelectionEnd::kFileError;
    }
    ByteCountReports reports(session);
    SelectionEnd end = ReceiveSelection(context, limit, reports);
    if (end == SelectionEnd::kFileError) {
        return end;
    }
    reports.catchUp(context.byteCount);
    if (!CloseTargetFile(context)) {
        ReportError(session, kErrTempFile);
        return SelectionEnd::kFileError;
    }
    Trace(TraceKind::kDetails, "File closed for writing: %s\n", context.fileName);
    Trace(TraceKind::kDetails, "Total bytes written to %s: %lu.\n", context.fileName,
          static_cast<unsigned long>(context.byteCount));
    return end;
}

}  // namespace trovel
