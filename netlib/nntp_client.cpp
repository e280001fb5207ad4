#include "netlib/nntp_client.h"

#include <algorithm>
#include <optional>
#include <string>

#include "netlib/bounded_text.h"
#include "netlib/command_reply.h"
#include "netlib/errors.h"
#include "netlib/html_page.h"
#include "netlib/nntp_article.h"
#include "netlib/nntp_overview.h"
#include "netlib/nntp_reply.h"
#include "netlib/reporting.h"
#include "netlib/result_file.h"
#include "netlib/session.h"
#include "netlib/socket_layer.h"
#include "netlib/text_helpers.h"

namespace trovel {
namespace {

constexpr int64_t kRangeStep = 50;
constexpr size_t kReplyBufferSize = 128;

TransactionContext& Context(Session& session) {
    return session.contexts.nntp;
}

NewsGroupState& Group(Session& session) {
    return session.news.range;
}

std::string ServerOf(const FetchRecord& record) {
    return std::string(FieldText(record.host)) + ":" + std::string(FieldText(record.port));
}

bool IsConnected(Session& session) {
    return Context(session).socket != -1 && Context(session).socket != 0;
}

// Sends command (a whole line, or nothing when null) and receives the reply
// line. An empty reply means that the server sent nothing: it has closed the
// connection.
std::string Exchange(Session& session, const char* command) {
    if (command && !T_Send(Context(session), command)) {
        return {};
    }
    char received[kReplyBufferSize] = {};
    T_RecvReply(Context(session), received, ReplySyntax::kOneLine);
    return received;
}

// Connects to the news server, reads its greeting and asks for reader mode.
// Some servers serve reading only after MODE READER; those that do not know
// it refuse it and serve readers anyway, so its answer is not judged.
bool Connect(Session& session, const FetchRecord& record) {
    ResetContext(Context(session), "nntp");
    SetStatus(session, "Connecting to: %s", record.host);
    if (!T_Connect(Context(session), record)) {
        return ReportError(session, kErrNewsConnect);
    }
    std::string greeting(ReplyLine(Exchange(session, nullptr)));
    if (!ReplyAccepted(greeting, "200")) {
        T_Close(Context(session));
        return ReportError(session, kErrNewsConnect);
    }
    SetStatus(session, "%s", greeting.c_str());
    Exchange(session, "MODE READER\r\n");
    session.news.connectedServer = ServerOf(record);
    return true;
}

// Opens a connection unless one to the same server is open; reused tells
// which.
bool OpenConnection(Session& session, const FetchRecord& record, bool* reused) {
    *reused = IsConnected(session) && session.news.connectedServer == ServerOf(record);
    if (*reused) {
        return true;
    }
    if (IsConnected(session)) {
        T_Close(Context(session));
    }
    return Connect(session, record);
}

enum class Outcome { kAnswered, kNoAnswer, kFailed, kNoConnection };

// Runs step on the connection. A kept connection that the server has closed
// since the last request answers nothing: it is replaced by a new one and
// step runs once more. A connection left without answer is closed, so that
// the next request connects anew; one that Abort has closed stays closed.
template <typename Step>
Outcome Converse(Session& session, const FetchRecord& record, bool reused, Step step) {
    Outcome outcome = step();
    if (Context(session).socket == -1) {
        return Outcome::kFailed;
    }
    if (outcome == Outcome::kNoAnswer && reused) {
        Trace(TraceKind::kDetails, "News server closed the kept connection; connecting anew");
        T_Close(Context(session));
        if (!Connect(session, record)) {
            return Outcome::kNoConnection;
        }
        outcome = step();
    }
    if (outcome == Outcome::kNoAnswer) {
        T_Close(Context(session));
    }
    return outcome;
}

// Receives a multi-line response into record.resultFile. Nothing at all
// received counts as no answer.
Outcome ReceiveResponse(Session& session, FetchRecord& record) {
    TransactionContext& context = Context(session);
    Outcome outcome = Outcome::kFailed;
    ReceiveIntoResultFile(context, record, [&] {
        // A response is whole only with its end marker. One cut short by
        // Abort, which closes the connection, is no response; one that has
        // not ended leaves the rest of it on the connection, which goes.
        SelectionEnd end = T_RecvSelToFile(context, session.options.maxDocumentBytes);
        if (end == SelectionEnd::kFileError || context.socket == -1) {
            outcome = Outcome::kFailed;
        } else if (context.byteCount == 0 && end != SelectionEnd::kTooLarge) {
            outcome = Outcome::kNoAnswer;
        } else if (end == SelectionEnd::kEnded) {
            outcome = Outcome::kAnswered;
        } else {
            ReportError(session,
                        end == SelectionEnd::kTooLarge ? kErrDocumentTooLarge : kErrBodyCutShort);
            T_Close(context);
            outcome = Outcome::kFailed;
        }
        return outcome == Outcome::kAnswered;
    });
    return outcome;
}

Outcome SendAndReceive(Session& session, FetchRecord& record, const std::string& command) {
    if (!T_Send(Context(session), command.c_str())) {
        return Outcome::kNoAnswer;
    }
    return ReceiveResponse(session, record);
}

// Group names and message ids go into command lines: blanks and control
// characters in them would end the command or add another.
bool IsCommandArgument(std::string_view text) {
    return !text.empty() && !HasBlankOrControl(text);
}

// Selects the current group: fills count, first and last and, for a new
// group, shows its newest articles.
Outcome SelectGroup(Session& session, const FetchRecord& record, bool reused, bool newGroup) {
    std::string command = "GROUP " + std::string(FieldText(session.news.group)) + "\r\n";
    std::string reply;
    Outcome outcome = Converse(session, record, reused, [&] {
        reply = Exchange(session, command.c_str());
        return reply.empty() ? Outcome::kNoAnswer : Outcome::kAnswered;
    });
    if (outcome != Outcome::kAnswered) {
        return outcome;
    }
    std::string_view line = ReplyLine(reply);
    std::optional<GroupReply> group = ParseGroupReply(line);
    if (!group) {
        return Outcome::kFailed;
    }
    NewsGroupState& state = Group(session);
    state.count = group->count;
    state.first = group->first;
    state.last = group->last;
    // A reply line longer than the bytes kept of it would give a cut name.
    if (line.size() < reply.size()) {
        CopyText(session.news.group, group->group);
    }
    if (newGroup) {
        state.high = state.last;
        state.low = static_cast<int32_t>(std::max<int64_t>(state.first, state.last - kRangeStep));
    }
    return Outcome::kAnswered;
}

// The status line empties when a transaction ends.
int Finish(Session& session, int result) {
    SetStatus(session, " ");
    return result;
}

int Overview(Session& session, FetchRecord& record, bool newGroup) {
    if (record.host[0] == '\0') {
        return ReportError(session, kErrNoNewsServer);
    }
    bool reused = false;
    if (!OpenConnection(session, record, &reused)) {
        return 0;
    }
    const char* groupName = session.news.group;
    SetStatus(session, "Getting article information on %s", groupName);
    if (!IsCommandArgument(groupName)) {
        return ReportError(session, kErrNewsGroup);
    }
    Outcome outcome = SelectGroup(session, record, reused, newGroup);
    if (outcome == Outcome::kAnswered) {
        const NewsGroupState& state = Group(session);
        std::string command =
            "XOVER " + std::to_string(state.low) + "-" + std::to_string(state.high) + "\r\n";
        // The GROUP exchange has just shown the connection alive.
        outcome = Converse(session, record, false,
                           [&] { return SendAndReceive(session, record, command); });
    }
    if (outcome == Outcome::kNoConnection) {
        return 0;
    }
    if (outcome != Outcome::kAnswered) {
        return ReportError(session, kErrNewsGroup);
    }
    const NewsGroupState& state = Group(session);
    bool earlierArticles = state.first < state.low;
    bool laterArticles = state.last > state.high;
    OverviewPageLinks links{earlierArticles, laterArticles};
    std::string group(FieldText(session.news.group));
    if (!ReplaceWithPage(session, record.resultFile, [&](FILE* overview, HtmlPage& page) {
            WriteOverviewPage(overview, page, group, links);
        })) {
        return ReportError(session, kErrNewsGroup);
    }
    return 1;
}

int Article(Session& session, FetchRecord& record) {
    SetStatus(session, "Getting requested article.");
    if (record.host[0] == '\0') {
        return ReportError(session, kErrNoNewsServer);
    }
    bool reused = false;
    if (!OpenConnection(session, record, &reused)) {
        return 0;
    }
    std::string_view messageId = FieldText(record.selector);
    if (!IsCommandArgument(messageId)) {
        return ReportError(session, kErrNewsArticle);
    }
    std::string command = "ARTICLE <" + std::string(messageId) + ">\r\n";
    Outcome outcome =
        Converse(session, record, reused, [&] { return SendAndReceive(session, record, command); });
    if (outcome == Outcome::kNoConnection) {
        return 0;
    }
    if (outcome != Outcome::kAnswered) {
        return ReportError(session, kErrNewsArticle);
    }
    std::optional<std::string> pagePath =
        ReplaceWithPage(session, record.resultFile, WriteArticlePage);
    if (!pagePath) {
        return ReportError(session, kErrNewsArticle);
    }
    Trace(TraceKind::kDetails, "Translated header(s) file (%s) to HTML file (%s)",
          pagePath->c_str(), record.resultFile);
    return 1;
}

}  // namespace

int NewsGroupOverview(Session& session, FetchRecord& record) {
    return Finish(session, Overview(session, record, true));
}

int NewsPreviousRange(Session& session, FetchRecord& record) {
    NewsGroupState& state = Group(session);
    state.high = static_cast<int32_t>(std::max<int64_t>(state.first, state.high - kRangeStep));
    state.low = static_cast<int32_t>(std::max<int64_t>(state.first, state.high - kRangeStep));
    return Finish(session, Overview(session, record, false));
}

int NewsNextRange(Session& session, FetchRecord& record) {
    NewsGroupState& state = Group(session);
    state.low = static_cast<int32_t>(std::min<int64_t>(state.last, state.low + kRangeStep));
    state.high = static_cast<int32_t>(std::min<int64_t>(state.last, state.low + kRangeStep));
    return Finish(session, Overview(session, record, false));
}

int NewsArticle(Session& session, FetchRecord& record) {
    return Finish(session, Article(session, record));
}

}  // namespace trovel
