#include "netlib/ftp_client.h"

#include <string.h>

#include <string>
#include <vector>

#include "netlib/bounded_text.h"
#include "netlib/command_reply.h"
#include "netlib/errors.h"
#include "netlib/ftp_listing.h"
#include "netlib/ftp_path.h"
#include "netlib/html_page.h"
#include "netlib/reporting.h"
#include "netlib/result_file.h"
#include "netlib/session.h"
#include "netlib/socket_layer.h"
#include "platform/socket.h"

namespace trovel {
namespace {

TransactionContext& Control(Session& session) {
    return session.contexts.control;
}
TransactionContext& Listen(Session& session) {
    return session.contexts.listen;
}
TransactionContext& Data(Session& session) {
    return session.contexts.data;
}

bool Command(Session& session, std::string_view command, std::string_view argument,
             std::string_view expectedCode, TraceArgument traceArgument = TraceArgument::kShown) {
    return SendCommand(Control(session), command, argument, expectedCode, session.ftp.reply,
                       traceArgument);
}

void AppendSlash(char (&field)[512]) {
    CopyText(field, std::string(FieldText(field)) + "/");
}

FtpServerKind AskServerKind(Session& session) {
    if (Command(session, "SYST", "", "215")) {
        return ServerKindNamedIn(ReplyLine(session.ftp.reply), KindSource::kSystemReply);
    }
    return ServerKindNamedIn(ReplyLine(session.ftp.greeting), KindSource::kGreeting);
}

// False after reporting error 18 or 19 for a missing login id or password,
// or when the server refuses the login.
bool LogIn(Session& session, const FetchRecord& record) {
    if (record.loginId[0] == '\0') {
        return ReportError(session, kErrNoLoginId);
    }
    if (record.password[0] == '\0') {
        return ReportError(session, kErrNoPassword);
    }
    if (!ReceiveReply(Control(session), session.ftp.greeting, "220") ||
        !Command(session, "USER ", FieldText(record.loginId), "331") ||
        !Command(session, "PASS ", FieldText(record.password), "230", TraceArgument::kMasked)) {
        return false;
    }
    SetStatus(session, "Checking FTP server type...");
    Command(session, "TYPE ", "I", "200");
    session.ftp.serverKind = AskServerKind(session);
    return true;
}

// Anyone could reach the port that PORT announced; only the server we are
// logged in to may deliver the data.
bool DataComesFromServer(Session& session) {
    if (Data(session).address.sin_addr.s_addr == Control(session).address.sin_addr.s_addr) {
        return true;
    }
    Trace(TraceKind::kSocket, "Data connection from a foreign address refused");
    return false;
}

bool OpenDataConnection(Session& session, bool listing, std::string_view fileName) {
    char portText[24];
    if (!T_Listen(Control(session), Listen(session), portText) ||
        !Command(session, "PORT ", portText, "220")) {
        return false;
    }
    bool requested =
        listing ? Command(session, "LIST", "", "150") : Command(session, "RETR ", fileName, "150");
    return requested && T_Accept(Listen(session), Data(session)) && DataComesFromServer(session);
}

// Receives the data connection into record.resultFile. The data is whole
// only when the server closes the connection and then confirms the transfer
// with its completion reply: a reset (with its "426"), an Abort, or a server
// that gives up and closes both connections cuts it short. Reading that
// reply also keeps it from being taken for the reply to the next command.
bool ReceiveData(Session& session, FetchRecord& record) {
    if (!ReceiveIntoResultFile(Data(session), record, [&] {
            return T_RecvSelToFile(Data(session)) == SelectionEnd::kClosed &&
                   ReceiveReply(Control(session), session.ftp.reply, "226");
        })) {
        return false;
    }
    record.contentLength = Data(session).byteCount;
    return true;
}

bool TransferData(Session& session, FetchRecord& record, bool listing, std::string_view fileName) {
    ResetContext(Listen(session), "LISTEN");
    ResetContext(Data(session), "DTP");
    bool received = OpenDataConnection(session, listing, fileName) && ReceiveData(session, record);
    T_Close(Listen(session));
    T_Close(Data(session));
    if (!received) {
        return ReportError(session, listing ? kErrListing : kErrFile);
    }
    return true;
}

// Replaces the received listing with its HTML page. False with error 20
// when the page cannot be written; the listing then stays.
bool ConvertListing(Session& session, const FetchRecord& record, bool parentLink) {
    auto writeListing = [&](FILE* listing, HtmlPage& page) {
        WriteListingPage(listing, page, FieldText(record.host), parentLink, session.ftp.serverKind);
    };
    return ReplaceWithPage(session, record.resultFile, writeListing).has_value();
}

int ListDirectory(Session& session, FetchRecord& record) {
    if (!TransferData(session, record, true, "")) {
        return 0;
    }
    // The caller removes the doubled slash of a URL that named a directory
    // with its slash already.
    if (!PathComponents(FieldText(record.selector)).empty() ||
        !FieldText(record.url).ends_with('/')) {
        AppendSlash(record.url);
    }
    AppendSlash(record.selector);
    std::string_view selector = FieldText(record.selector);
    session.ftp.kept.directory = selector;
    session.ftp.kept.directoryKnown = true;
    // A raw listing is no page: it must not pass for one.
    if (!ConvertListing(session, record, selector.size() >= 2)) {
        return ReportError(session, kErrListing);
    }
    CopyText(record.contentType, "text/html");
    return 1;
}

int RetrieveFile(Session& session, FetchRecord& record, std::string_view fileName) {
    if (!TransferData(session, record, false, fileName)) {
        return 0;
    }
    std::string_view selector = FieldText(record.selector);
    size_t slash = selector.rfind('/');
    session.ftp.kept.directory = slash == std::string_view::npos ? "" : selector.substr(0, slash);
    session.ftp.kept.directoryKnown = true;
    return 1;
}

// Walks path with CWD from the server's current directory. When every
// component is accepted the path is a directory and is listed; when the last
// one is refused it names a file, which is retrieved.
int Retrieve(Session& session, FetchRecord& record, std::string path) {
    std::vector<std::string_view> components = PathComponents(path);
    if (components.empty()) {
        return ListDirectory(session, record);
    }
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        if (!Command(session, "CWD ", components[i], "250")) {
            return 0;
        }
    }
    if (Command(session, "CWD ", components.back(), "250")) {
        return ListDirectory(session, record);
    }
    return RetrieveFile(session, record, components.back());
}

// Retrieves record's path and remembers whether the server's directory is
// known afterwards.
int RetrieveFrom(Session& session, FetchRecord& record, std::string path) {
    SetStatus(session, "Retrieving: /%s", record.selector);
    int result = Retrieve(session, record, std::move(path));
    if (!result) {
        session.ftp.kept.directoryKnown = false;
    }
    return result;
}

// Mail and CSO lookups use the control context too.
bool IsKeptFor(Session& session, const FetchRecord& record) {
    return strcmp(Control(session).name, "FTP") == 0 &&
           session.ftp.kept.host == FieldText(record.host) &&
           session.ftp.kept.port == FieldText(record.port) &&
           session.ftp.kept.loginId == FieldText(record.loginId) &&
           session.ftp.kept.password == FieldText(record.password);
}

// A kept connection may have heard from its server since the last transfer:
// a reply nobody asked for, which is read now so that it is not taken for the
// reply to the next command, or a notice that the server closes the
// connection.
bool ServerStillWaiting(Session& session) {
    switch (platform::WaitReadable(Control(session).socket, 0)) {
        case platform::WaitResult::kTimedOut:
            return true;
        case platform::WaitResult::kFailed:
            return false;
        case platform::WaitResult::kReady:
            break;
    }
    return ReceiveReply(Control(session), session.ftp.reply, "2") &&
           platform::WaitReadable(Control(session).socket, 0) == platform::WaitResult::kTimedOut;
}

// 1 when the kept connection served the request. Otherwise the connection
// is closed, so that a new one is made.
int RetrieveOnKeptConnection(Session& session, FetchRecord& record) {
    if (!FtpControlConnectionOpen(session)) {
        return 0;
    }
    if (!IsKeptFor(session, record) || !ServerStillWaiting(session)) {
        CloseFtpConnections(session);
        return 0;
    }
    std::string selector(FieldText(record.selector));
    std::optional<std::string> step;
    if (session.ftp.kept.directoryKnown) {
        step = RelativeStep(session.ftp.kept.directory, selector);
    }
    if (!step && !Command(session, "CWD ", "/", "250")) {
        CloseFtpConnections(session);
        return 0;
    }
    int result = RetrieveFrom(session, record, step ? *step : selector);
    if (!result) {
        CloseFtpConnections(session);
    }
    return result;
}

int RetrieveOnNewConnection(Session& session, FetchRecord& record) {
    ResetContext(Control(session), "FTP");
    ResetContext(Listen(session), "LISTEN");
    ResetContext(Data(session), "DTP");
    session.ftp.serverKind = FtpServerKind::kUndetermined;
    SetStatus(session, "Connecting to: %s", record.host);
    if (!T_Connect(Control(session), record)) {
        return ReportError(session, kErrConnect);
    }
    SetStatus(session, "FTP Login (%s) to %s...", record.loginId, record.host);
    if (!LogIn(session, record)) {
        // A connection that is not logged in must not be kept.
        T_Close(Control(session));
        return ReportError(session, kErrFtpLogin);
    }
    session.ftp.kept = {std::string(FieldText(record.host)),
                        std::string(FieldText(record.port)),
                        std::string(FieldText(record.loginId)),
                        std::string(FieldText(record.password)),
                        true,
                        ""};
    return RetrieveFrom(session, record, std::string(FieldText(record.selector)));
}

bool Aborted(Session& session) {
    return session.currentType != kTypeFtp;
}

}  // namespace

int FtpRetrieve(Session& session, FetchRecord& record) {
    int result = RetrieveOnKeptConnection(session, record);
    if (!result && !Aborted(session)) {
        result = RetrieveOnNewConnection(session, record);
    }
    SetStatus(session, " ");
    return result;
}

void CloseFtpConnections(Session& session) {
    Trace(TraceKind::kAlways, "Abort requested for transaction in progress: FTP");
    T_Close(Control(session));
    T_Close(Data(session));
    T_Close(Listen(session));
}

bool FtpControlConnectionOpen(Session& session) {
    return Control(session).socket != -1;
}

}  // namespace trovel
