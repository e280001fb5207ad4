// The receiving half of the socket layer (socket_layer.h).
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "netlib/bounded_text.h"
#include "netlib/errors.h"
#include "netlib/library_state.h"
#include "netlib/reporting.h"
#include "netlib/socket_layer.h"
#include "platform/socket.h"
#include "platform/temp_file.h"

namespace trovel {
namespace {

constexpr size_t kReceiveBlock = 2048;
constexpr size_t kReplyPiece = 82;
constexpr size_t kFirstLineBytes = 64;
constexpr size_t kSelectionFirstLineBytes = 80;
constexpr int kReplyPauseMs = 1000;
constexpr size_t kLongestEndMarker = sizeof "\n200:Ok." - 1;

char receiveBuffer[kReceiveBlock];
char selectionFirstLine[256];

// Opens context.fileName for writing, making a new temporary file when it is
// empty.
bool OpenTargetFile(TransactionContext& context) {
    if (context.fileName[0] == '\0') {
        std::string path = platform::CreateTempFile("trb");
        if (path.empty()) {
            return ReportError(kErrTempFile);
        }
        if (path.size() >= sizeof context.fileName) {
            unlink(path.c_str());
            return ReportError(kErrTempFile);
        }
        CopyText(context.fileName, path);
        context.file = open(context.fileName, O_RDWR | O_CLOEXEC);
    } else {
        context.file = open(context.fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (context.file < 0) {
        context.file = -1;
        return ReportError(kErrTempFile);
    }
    Trace(TraceKind::kDetails, "File opened for writing: %s", context.fileName);
    return true;
}

bool CloseTargetFile(TransactionContext& context) {
    bool closed = close(context.file) == 0;
    context.file = -1;
    return closed;
}

// Writes the first count bytes of the receive buffer to the context's file,
// counts them and reports the new count. False after error 20, with the
// file closed.
bool StoreBlock(TransactionContext& context, size_t count) {
    for (size_t written = 0; written < count;) {
        ssize_t result = write(context.file, receiveBuffer + written, count - written);
        if (result <= 0) {
            CloseTargetFile(context);
            return ReportError(kErrTempFile);
        }
        written += static_cast<size_t>(result);
    }
    context.byteCount += static_cast<uint32_t>(count);
    Trace(TraceKind::kDetails, "Writing %d bytes to %s.\n", static_cast<int>(count),
          context.fileName);
    ReportByteCount(context.byteCount);
    return true;
}

// Copies the first bytes of a block into a line buffer, stopping at a NUL.
void CopyFirstLine(char* line, size_t lineSize, const char* block, size_t count, size_t limit) {
    std::string_view text(block, std::min(count, limit));
    CopyText(line, lineSize, text.substr(0, text.find('\0')));
}

bool Contains(std::string_view block, std::string_view marker) {
    return block.find(marker) != std::string_view::npos;
}

bool IsEndOfResponse(std::string_view block) {
    int32_t type = Library().currentType;
    if (IsNewsType(type)) {
        return Contains(block, "\r\n.\r\n") || Contains(block, "\n.\n") ||
               Contains(block, "\n200:Ok.");
    }
    return type == kTypeCso && Contains(block, "\n200:Ok.");
}

// A refusal in the first block of a news or CSO response ends it at once.
bool IsRefusal(std::string_view firstBlock) {
    int32_t type = Library().currentType;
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
ssize_t TakeReplyBytes(int socket, ReplyScanner& scanner) {
    ssize_t arrived = recv(socket, receiveBuffer, sizeof receiveBuffer, MSG_PEEK | MSG_DONTWAIT);
    if (arrived <= 0) {
        return arrived;
    }
    size_t taken = scanner.Take(std::string_view(receiveBuffer, arrived));
    return recv(socket, receiveBuffer, taken, MSG_DONTWAIT);
}

}  // namespace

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
    for (bool first = true;; first = false) {
        Trace(TraceKind::kSocket, "Blocking recv() on socket %d", context.socket);
        ssize_t count = context.socket == -1
                            ? -1
                            : RecvOnConnection(context, receiveBuffer, sizeof receiveBuffer);
        if (count == 0) {
            if (!CloseTargetFile(context)) {
                return ReportError(kErrTempFile);
            }
            Trace(TraceKind::kDetails, "File closed: %s", context.fileName);
            Trace(TraceKind::kDetails, "Total bytes written to %s: %lu.\n", context.fileName,
                  static_cast<unsigned long>(context.byteCount));
            return 1;
        }
        if (count < 0) {
            ReportError(kErrRecvOnSocket);
            CloseTargetFile(context);
            return 0;
        }
        if (first) {
            CopyFirstLine(firstLine, kFirstLineSize, receiveBuffer, count, kFirstLineBytes);
            Trace(TraceKind::kTransactions, "Receive: %s", firstLine);
        }
        Trace(TraceKind::kDetails, "Recv()ed %d bytes on socket %d.\n", static_cast<int>(count),
              context.socket);
        if (!StoreBlock(context, count)) {
            return 0;
        }
    }
}

int T_RecvReply(TransactionContext& context, char* line, ReplySyntax syntax) {
    ReplyScanner scanner(syntax);
    std::string head;
    // The first wait has no time limit; a reply that has begun ends at its
    // last line, or else after a pause of a second.
    for (int waitMs = -1; context.socket != -1 && !scanner.complete(); waitMs = kReplyPauseMs) {
        platform::WaitResult wait = platform::WaitReadable(context.socket, waitMs);
        if (wait == platform::WaitResult::kTimedOut) {
            break;
        }
        ssize_t count = wait == platform::WaitResult::kReady && context.socket != -1
                            ? TakeReplyBytes(context.socket, scanner)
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
    }
    if (!head.empty()) {
        CopyText(line, kReplyPiece + 1, std::string_view(head).substr(0, head.find('\0')));
        Trace(TraceKind::kTransactions, "Receive: %s", line);
    }
    return 1;
}

SelectionEnd T_RecvSelToFile(TransactionContext& context) {
    context.file = -1;
    context.byteCount = 0;
    memset(selectionFirstLine, 0, sizeof selectionFirstLine);
    if (context.socket == -1) {
        return SelectionEnd::kCutShort;
    }
    if (!OpenTargetFile(context)) {
        return SelectionEnd::kFileError;
    }
    SelectionEnd end = SelectionEnd::kComplete;
    std::string previousTail;
    for (bool first = true;; first = false) {
        Trace(TraceKind::kSocket, "Blocking recv() on socket %d", context.socket);
        ssize_t count = platform::RecvOnSocket(context.socket, receiveBuffer, sizeof receiveBuffer);
        if (count < 0) {
            Trace(TraceKind::kSocket, "Error while blocking during recv()\n");
            end = SelectionEnd::kCutShort;
            break;
        }
        Trace(TraceKind::kDetails, "Recv()ed %d bytes on socket %d.\n", static_cast<int>(count),
              context.socket);
        if (count == 0) {
            break;
        }
        if (!StoreBlock(context, count)) {
            return SelectionEnd::kFileError;
        }

        std::string_view block(receiveBuffer, count);
        if (first) {
            CopyFirstLine(selectionFirstLine, sizeof selectionFirstLine, receiveBuffer, count,
                          kSelectionFirstLineBytes);
            Trace(TraceKind::kTransactions, "Receive: %s", selectionFirstLine);
            if (IsRefusal(block)) {
                break;
            }
        }
        // The end marker may straddle two blocks: look at the last bytes of the
        // block before too.
        std::string joined = previousTail;
        joined.append(block);
        size_t tail = std::min(joined.size(), kLongestEndMarker - 1);
        previousTail = joined.substr(joined.size() - tail);
        if (IsEndOfResponse(joined)) {
            Trace(TraceKind::kDetails, "End of transmission sequence found\n");
            break;
        }
        if (context.socket == -1 ||
            platform::WaitReadable(context.socket, -1) == platform::WaitResult::kFailed) {
            Trace(TraceKind::kSocket, "Error while blocking during select()\n");
            end = SelectionEnd::kCutShort;
            break;
        }
    }
    if (!CloseTargetFile(context)) {
        ReportError(kErrTempFile);
        return SelectionEnd::kFileError;
    }
    Trace(TraceKind::kDetails, "File closed for writing: %s\n", context.fileName);
    Trace(TraceKind::kDetails, "Total bytes written to %s: %lu.\n", context.fileName,
          static_cast<unsigned long>(context.byteCount));
    return end;
}

}  // namespace trovel
