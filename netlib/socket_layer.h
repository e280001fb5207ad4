// The socket layer every protocol client talks through. Each operation works
// on one TransactionContext; failures report their error id (reporting.h)
// and return 0. Only one operation is ever in progress: they share buffers.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <optional>
#include <string_view>

#include "netlib/byte_counts.h"
#include "netlib/reply_scanner.h"
#include "netlib/transaction_context.h"
#include "netlib/trovel32.h"

namespace trovel {

// Size of the caller's buffer for T_RecvToFile's first line.
constexpr size_t kFirstLineSize = 256;

// Connects context to record's host and port (or, for an empty port text,
// the TCP service named by its scheme; a port text that PortNumber refuses
// fails with error 1). Errors 2, 30, 25, 1; after a failed connect the socket
// is closed and -1.
int T_Connect(TransactionContext& context, const FetchRecord& record);

// The port that a URL's port text names: 1 to 5 digits making 1 to 65535;
// none for any other text.
std::optional<uint16_t> PortNumber(std::string_view text);

// Sends text whole. Error 25.
int T_Send(TransactionContext& context, const char* text);

// Sends text whole like T_Send, but traces shownText in its place, so that a
// secret in text never reaches a trace line. Error 25.
int T_SendMasked(TransactionContext& context, const char* text, const char* shownText);

// Sends text in pieces of 80 characters. Error 25.
int T_SendInPieces(TransactionContext& context, const char* text);

// Sends the file at path in blocks of 512 bytes; byteCount counts them.
// Errors 25, 20, 26.
int T_SendFile(TransactionContext& context, const char* path);

// Receives up to size bytes into buffer once some are there, as
// RecvOnConnection; the progress window hears the count of reports before
// the receive waits for the peer. -1 also when the context has no socket.
ssize_t T_RecvAvailable(TransactionContext& context, char* buffer, size_t size,
                        ByteCountReports& reports);

// Writes everything received to context.fileName (a new "trb" temporary file,
// whose path is stored there, when it is empty) until the peer closes; the
// first 64 bytes also go to firstLine (kFirstLineSize bytes). The progress
// window hears the count at most every 64 KiB, and when the receive waits
// for the peer or ends. 1 when the peer closed; 0 with error 20 or 27. A
// context without socket returns 1 at once.
int T_RecvToFile(TransactionContext& context, char* firstLine);

// Receives one command reply, waiting without limit for its first byte. It
// ends with its last line by syntax (reply_scanner.h), or with a pause of one
// second once it has begun (the only end of a reply that does not follow the
// syntax); the peer closing or a receive error (a cancel too) ends it early.
// A reply longer than 64 KiB closes the connection with error 58, leaving
// line untouched.
// Whatever follows the reply stays on the socket for the next read. The
// reply's first 82 bytes go to line (at least 83 bytes, terminated, cut at a
// NUL); line stays untouched when nothing came. Always 1.
int T_RecvReply(TransactionContext& context, char* line, ReplySyntax syntax);

// How T_RecvSelToFile ended.
enum class SelectionEnd {
    kFileError,  // error 20 reported
    kEnded,      // a news or CSO response ended by its marker, or was refused
    kClosed,     // the peer closed (the end of an FTP transfer)
    kCutShort,   // a receive failed (a reset, or Abort) or there was no connection
    kTooLarge,   // more than the limit would have come
};

// Like T_RecvToFile, but stops at the end marker of a news or CSO response
// (by the current transaction type), also one split between two blocks, and
// before more than limit bytes have come. What arrived before the end stays
// in the file; the result tells how it ended.
SelectionEnd T_RecvSelToFile(TransactionContext& context, uint64_t limit = UINT64_MAX);

// Opens listen on any port of this host and formats the PORT argument
// "h1,h2,h3,h4,p1,p2" for control's local address into portText (at least
// 24 bytes). Errors 28, 29, 25.
int T_Listen(TransactionContext& control, TransactionContext& listen, char* portText);

// Accepts one connection of listen into data, then closes listen. Error 33.
int T_Accept(TransactionContext& listen, TransactionContext& data);

// Cancels a blocking call in progress and closes the context's socket (and
// its TLS session), so that it also stops a transfer from inside the
// caller's blocking hook.
void T_Close(TransactionContext& context);

// Send and receive on context's connection, through its TLS session when it
// has one; results as platform::SendOnSocket and platform::RecvOnSocket.
ssize_t SendOnConnection(TransactionContext& context, const void* data, size_t size);
ssize_t RecvOnConnection(TransactionContext& context, void* buffer, size_t size);
// RecvOnConnection without waiting: -1 with errno EAGAIN when nothing is
// there yet.
ssize_t RecvWithoutWaiting(TransactionContext& context, void* buffer, size_t size);

// Writes the dotted local address of context's socket into address (at
// least 16 bytes). Error 25.
int T_GetLocalAddress(TransactionContext& context, char* address);

}  // namespace trovel
