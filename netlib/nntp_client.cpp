#include "netlib/nntp_client.h"

#include <algorithm>
#include <optional>
#include <string>

#include "netlib/bounded_text.h"
#include "netlib/command_reply.h"
#include "netlib/errors.h"
#include "netlib/html_page.h"
#include "netlib/library_state.h"
#include "netlib/nntp_article.h"
#include "netlib/nntp_overview.h"
#include "netlib/nntp_reply.h"
#include "netlib/reporting.h"
#include "netlib/result_file.h"
#include "netlib/socket_layer.h"
#include "netlib/text_helpers.h"

namespace trovel {
namespace {

constexpr int64_t kRangeStep = 50;
constexpr size_t kReplyBufferSize = 128;

TransactionContext& Context() {
    return Library().contexts->nntp;
}

NewsGroupState& Group() {
    return Library().news;
}

// The server the open connection goes to, so that a new news server setting
// is not answered by the old one.
std::string connectedServer;

std::string ServerOf(const FetchRecord& record) {
    return std::string(FieldText(record.host)) + ":" + std::string(FieldText(record.port));
}

bool IsConnected() {
    return Context().socket != -1 && Context().socket != 0;
}

// Sends command (a whole line, or nothing when null) and receives the reply
// line. An empty reply means that the server sent nothing: it has closed the
// connection.
std::string Exchange(const char* command) {
    if (command && !T_Send(Context(), command)) {
        return {};
    }
    char received[kReplyBufferSize] = {};
    T_RecvReply(Context(), received, ReplySyntax::kOneLine);
    return received;
}

// Connects to the news server, reads its greeting and asks for reader mode.
// Some servers serve reading only after MODE READER; those that do not know
// it refuse it and serve readers anyway, so its answer is not judged.
bool Connect(const FetchRecord& record) {
    ResetContext(Context(), "nntp");
    SetStatus("Connecting to: %s", record.host);
    if (!T_Connect(Context(), record)) {
        return ReportError(kErrNewsConnect);
    }
    std::string greeting(ReplyLine(Exchange(nullptr)));
    if (!ReplyAccepted(greeting, "200")) {
        T_Close(Context());
        return ReportError(kErrNewsConnect);
    }
    SetStatus("%s", greeting.c_str());
    Exchange("MODE READER\r\n");
    connectedServer = ServerOf(record);
    return true;
}

// Opens a connection unless one to the same server is open; reused tells
// which.
bool OpenConnection(const FetchRecord& record, bool* reused) {
    *reused = IsConnected() && connectedServer == ServerOf(record);
    if (*reused) {
        return true;
    }
    if (IsConnected()) {
        T_Close(Context());
    }
    return Connect(record);
}

enum class Outcome { kAnswered, kNoAnswer, kFailed, kNoConnection };

// Runs step on the connection. A kept connection that the server has closed
// since the last request answers nothing: it is replaced by a new one and
// step runs once more. A connection left without answer is closed, so that
// the next request connects anew; one that Abort has closed stays closed.
template <typename Step>
Outcome Converse(const FetchRecord& record, bool reused, Step step) {
    Outcome outcome = step();
    if (Context().socket == -1) {
        return Outcome::kFailed;
    }
    if (outcome == Outcome::kNoAnswer && reused) {
        Trace(TraceKind::kDetails, "News server closed the kept connection; connecting anew");
        T_Close(Context());
        if (!Connect(record)) {
            return Outcome::kNoConnection;
        }
        outcome = step();
    }
    if (outcome == Outcome::kNoAnswer) {
        T_Close(Context());
    }
    return outcome;
}

// Receives a multi-line response into record.resultFile. Nothing at all
// received counts as no answer.
Outcome ReceiveResponse(FetchRecord& record) {
    TransactionContext& context = Context();
    Outcome outcome = Outcome::kFailed;
    ReceiveIntoResultFile(context, record, [&] {
        // A response cut short by the server is taken as far as it came; one
        // cut short by Abort, which closes the connection, is no response.
        bool received = T_RecvSelToFile(context) != SelectionEnd::kFileError;
        bool aborted = context.socket == -1;
        outcome = !received || aborted     ? Outcome::kFailed
                  : context.byteCount == 0 ? Outcome::kNoAnswer
                                           : Outcome::kAnswered;
        return outcome == Outcome::kAnswered;
    });
    return outcome;
}

Outcome SendAndReceive(FetchRecord& record, const std::string& command) {
    if (!T_Send(Context(), command.c_str())) {
        return Outcome::kNoAnswer;
    }
    return ReceiveResponse(record);
}

// Group names and message ids go into command lines: blanks and control
// characters in them would end the command or add another.
bool IsCommandArgument(std::string_view text) {
    return !text.empty() && !HasBlankOrControl(text);
}

// Selects the current group: fills count, first and last and, for a new
// group, shows its newest articles.
Outcome SelectGroup(const FetchRecord& record, bool reused, bool newGroup) {
    LibraryState& library = Library();
    std::string command = "GROUP " + std::string(FieldText(library.newsGroup)) + "\r\n";
    std::string reply;
    Outcome outcome = Converse(record, reused, [&] {
        reply = Exchange(command.c_str());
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
    NewsGroupState& state = Group();
    state.count = group->count;
    state.first = group->first;
    state.last = group->last;
    // A reply line longer than the bytes kept of it would give a cut name.
    if (line.size() < reply.size()) {
        CopyText(library.newsGroup, group->group);
    }
    if (newGroup) {
        state.high = state.last;
        state.low = static_cast<int32_t>(std::max<int64_t>(state.first, state.last - kRangeStep));
    }
    return Outcome::kAnswered;
}

// The status line empties when a transaction ends.
int Finish(int result) {
    SetStatus(" ");
    return result;
}

int Overview(FetchRecord& record, bool newGroup) {
    if (record.host[0] == '\0') {
        return ReportError(kErrNoNewsServer);
    }
    bool reused = false;
    if (!OpenConnection(record, &reused)) {
        return 0;
    }
    const char* groupName = Library().newsGroup;
    SetStatus("Getting article information on %s", groupName);
    if (!IsCommandArgument(groupName)) {
        return ReportError(kErrNewsGroup);
    }
    Outcome outcome = SelectGroup(record, reused, newGroup);
    if (outcome == Outcome::kAnswered) {
        const NewsGroupState& state = Group();
        std::string command =
            "XOVER " + std::to_string(state.low) + "-" + std::to_string(state.high) + "\r\n";
        // The GROUP exchange has just shown the connection alive.
        outcome = Converse(record, false, [&] { return SendAndReceive(record, command); });
    }
    if (outcome == Outcome::kNoConnection) {
        return 0;
    }
    if (outcome != Outcome::kAnswered) {
        return ReportError(kErrNewsGroup);
    }
    const NewsGroupState& state = Group();
    bool earlierArticles = state.first < state.low;
    bool laterArticles = state.last > state.high;
    OverviewPageLinks links{earlierArticles, laterArticles};
    std::string group(FieldText(Library().newsGroup));
    if (!ReplaceWithPage(record.resultFile, [&](FILE* overview, HtmlPage& page) {
            WriteOverviewPage(overview, page, group, links);
        })) {
        return ReportError(kErrNewsGroup);
    }
    return 1;
}

int Article(FetchRecord& record) {
    SetStatus("Getting requested article.");
    if (record.host[0] == '\0') {
        return ReportError(kErrNoNewsServer);
    }
    bool reused = false;
    if (!OpenConnection(record, &reused)) {
        return 0;
    }
    std::string_view messageId = FieldText(record.selector);
    if (!IsCommandArgument(messageId)) {
        return ReportError(kErrNewsArticle);
    }
    std::string command = "ARTICLE <" + std::string(messageId) + ">\r\n";
    Outcome outcome = Converse(record, reused, [&] { return SendAndReceive(record, command); });
    if (outcome == Outcome::kNoConnection) {
        return 0;
    }
    if (outcome != Outcome::kAnswered) {
        return ReportError(kErrNewsArticle);
    }
    std::optional<std::string> pagePath = ReplaceWithPage(record.resultFile, WriteArticlePage);
    if (!pagePath) {
        return ReportError(kErrNewsArticle);
    }
    Trace(TraceKind::kDetails, "Translated header(s) file (%s) to HTML file (%s)",
          pagePath->c_str(), record.resultFile);
    return 1;
}

}  // namespace

int NewsGroupOverview(FetchRecord& record) {
    return Finish(Overview(record, true));
}

int NewsPreviousRange(FetchRecord& record) {
    NewsGroupState& state = Group();
    state.high = static_cast<int32_t>(std::max<int64_t>(state.first, state.high - kRangeStep));
    state.low = static_cast<int32_t>(std::max<int64_t>(state.first, state.high - kRangeStep));
    return Finish(Overview(record, false));
}

int NewsNextRange(FetchRecord& record) {
    NewsGroupState& state = Group();
    state.low = static_cast<int32_t>(std::min<int64_t>(state.last, state.low + kRangeStep));
    state.high = static_cast<int32_t>(std::min<int64_t>(state.last, state.low + kRangeStep));
    return Finish(Overview(record, false));
}

int NewsArticle(FetchRecord& record) {
    return Finish(Article(record));
}

}  // namespace trovel
