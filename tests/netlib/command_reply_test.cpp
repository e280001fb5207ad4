// Where a command reply ends, and what T_RecvReply takes of a connection:
// the reply up to its last line, leaving what follows for the next read.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "netlib/reply_scanner.h"
#include "netlib/session.h"
#include "netlib/socket_layer.h"
#include "platform/blocking_hook.h"

namespace trovel {
namespace {

struct ScanCase {
    ReplySyntax syntax;
    std::string reply;
    std::string following;  // the next reply, or more of a reply without end
    bool ends;              // whether the reply's end can be told
};

const ScanCase kScanCases[] = {
    {ReplySyntax::kNumbered, "220 ready\r\n", "331 next\r\n", true},
    {ReplySyntax::kNumbered, "220 ready\n", "331 next\n", true},
    {ReplySyntax::kNumbered, "200\r\n", "250 x\r\n", true},
    {ReplySyntax::kNumbered, "200\n", "", true},
    {ReplySyntax::kNumbered, "220 no line end yet", "", false},
    // Lines of another code, indented or of the same code with "-" go on.
    {ReplySyntax::kNumbered,
     "220-Welcome\r\n220-more\r\n 220 indented\r\n221 other\r\n2200 longer\r\n220 done\r\n", "NEXT",
     true},
    {ReplySyntax::kNumbered, "250-first\n250\n", "221 x\n", true},
    {ReplySyntax::kNumbered, "220-never ends\r\n", "221 other\r\n", false},
    // A first line without a code, or a code not followed by " " or "-".
    {ReplySyntax::kNumbered, "hello\r\n", "220 x\r\n", false},
    {ReplySyntax::kNumbered, "22 x\r\n", "220 x\r\n", false},
    {ReplySyntax::kNumbered, "220x\r\n", "220 x\r\n", false},
    {ReplySyntax::kNumbered, "\r\n", "220 x\r\n", false},
    {ReplySyntax::kOneLine, "200-news\r\n", "211 x\r\n", true},
    {ReplySyntax::kOneLine, "hello\n", "more\n", true},
    {ReplySyntax::kOneLine, "200 news", "", false},
};

// Feeds stream in pieces of pieceSize bytes; the bytes of the reply, or
// nothing when the scanner found no end.
std::optional<std::string> ScannedReply(ReplySyntax syntax, const std::string& stream,
                                        size_t pieceSize) {
    ReplyScanner scanner(syntax);
    size_t taken = 0;
    while (taken < stream.size() && !scanner.complete()) {
        std::string_view piece = std::string_view(stream).substr(taken, pieceSize);
        size_t count = scanner.Take(piece);
        EXPECT_TRUE(count == piece.size() || scanner.complete());
        taken += count;
    }
    if (!scanner.complete()) {
        return std::nullopt;
    }
    return stream.substr(0, taken);
}

TEST(ReplyScanner, EndsAReplyAtItsLastLineHoweverItArrives) {
    for (const ScanCase& c : kScanCases) {
        std::string stream = c.reply + c.following;
        for (size_t pieceSize : {stream.size(), size_t{1}, size_t{4}}) {
            SCOPED_TRACE(stream + " in pieces of " + std::to_string(pieceSize));
            EXPECT_EQ(ScannedReply(c.syntax, stream, pieceSize),
                      c.ends ? std::optional(c.reply) : std::nullopt);
        }
    }
}

// The far end of the connection under test, and the pieces it has still to
// send: the blocking hook sends the next one each time T_RecvReply waits.
int farEnd = -1;
std::vector<std::string> pending;
TransactionContext* receiving = nullptr;

void Write(const std::string& text) {
    if (text.empty()) {
        return;  // the far end may have been shut down
    }
    ASSERT_EQ(write(farEnd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

int WriteNextPiece() {
    if (!pending.empty()) {
        Write(pending.front());
        pending.erase(pending.begin());
    }
    return 0;
}

// Abort from the hook, as the gatherer's Cancel does.
int CloseConnection() {
    T_Close(*receiving);
    return 0;
}

// A connected pair of sockets: T_RecvReply reads the near end.
class Connection {
  public:
    Connection() {
        EXPECT_TRUE(session.allocateBuffers());
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends), 0);
        context.socket = ends[0];
        farEnd = ends[1];
        receiving = &context;
    }
    ~Connection() {
        platform::UnhookBlockingHook();
        if (context.socket != -1) {
            close(context.socket);
        }
        close(farEnd);
    }

    // Sends the first piece at once and the others while T_RecvReply waits;
    // the reply line, "(untouched)" when T_RecvReply left it alone.
    std::string Receive(const std::vector<std::string>& pieces, ReplySyntax syntax,
                        platform::BlockingHook hook = WriteNextPiece) {
        Write(pieces.front());
        pending.assign(pieces.begin() + 1, pieces.end());
        platform::SetBlockingHook(hook);
        char line[kLineSize];
        strcpy(line, "(untouched)");
        EXPECT_EQ(T_RecvReply(context, line, syntax), 1);
        return line;
    }

    // What T_RecvReply left on the connection, followed by the pieces it did
    // not wait for.
    std::string Rest() {
        for (const std::string& piece : pending) {
            Write(piece);
        }
        shutdown(farEnd, SHUT_WR);
        std::string rest;
        char buffer[256];
        for (ssize_t count; (count = recv(context.socket, buffer, sizeof buffer, 0)) > 0;) {
            rest.append(buffer, count);
        }
        return rest;
    }

    static constexpr size_t kLineSize = 83;
    Session session;
    TransactionContext& context = session.contexts.control;
};

TEST(ReplyReceive, TakesTheReplyAndLeavesWhatFollows) {
    const std::string longText(120, 'x');
    struct Case {
        ReplySyntax syntax;
        std::vector<std::string> pieces;
        std::string line;
        std::string rest;
    };
    const Case cases[] = {
        {ReplySyntax::kNumbered, {"220 ready\r\n331 next\r\n"}, "220 ready\r\n", "331 next\r\n"},
        {ReplySyntax::kNumbered, {"220 re", "ady\n", "331 next\n"}, "220 ready\n", "331 next\n"},
        {ReplySyntax::kNumbered,
         {"220-Welcome to\r\n", "220-the server\r\n220", " ready\r\n", "331 next\r\n"},
         "220-Welcome to\r\n220-the server\r\n220 ready\r\n",
         "331 next\r\n"},
        // The first 82 bytes reach the caller; all of the reply is taken.
        {ReplySyntax::kNumbered,
         {"220 " + longText + "\r\n331 next\r\n"},
         ("220 " + longText).substr(0, 82),
         "331 next\r\n"},
        {ReplySyntax::kNumbered,
         {std::string("220 a\0b\r\n", 9), "331 next\r\n"},
         "220 a",
         "331 next\r\n"},
        {ReplySyntax::kOneLine, {"200-news\r\n211 group\r\n"}, "200-news\r\n", "211 group\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pieces.front());
        Connection connection;
        EXPECT_EQ(connection.Receive(c.pieces, c.syntax), c.line);
        EXPECT_EQ(connection.Rest(), c.rest);
    }
}

// Needs real seconds: a pause of one second ends each reply.
TEST(ReplyReceive, AReplyWhoseEndCannotBeToldEndsAfterASecondOfSilence) {
    struct Case {
        std::vector<std::string> pieces;
        std::string line;
    };
    const Case cases[] = {
        {{"hello\r\n", "more\r\n"}, "hello\r\nmore\r\n"},
        {{"220-a reply that\r\n", "220-never ends\r\n"}, "220-a reply that\r\n220-never ends\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pieces.front());
        Connection connection;
        EXPECT_EQ(connection.Receive(c.pieces, ReplySyntax::kNumbered), c.line);
        EXPECT_EQ(connection.Rest(), "");
    }
}

TEST(ReplyReceive, APeerThatClosesEndsTheReplyWithWhatCame) {
    for (std::string sent : {"220 cut", ""}) {
        SCOPED_TRACE(sent);
        Connection connection;
        Write(sent);
        shutdown(farEnd, SHUT_WR);
        EXPECT_EQ(connection.Receive({""}, ReplySyntax::kNumbered),
                  sent.empty() ? "(untouched)" : sent);
    }
}

TEST(ReplyReceive, AbortDuringTheWaitEndsTheReplyWithWhatCame) {
    Connection connection;
    EXPECT_EQ(
        connection.Receive({"220-first line only\r\n"}, ReplySyntax::kNumbered, CloseConnection),
        "220-first line only\r\n");
    EXPECT_EQ(connection.context.socket, -1);
}

}  // namespace
}  // namespace trovel
