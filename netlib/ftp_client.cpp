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
#include "netlib/library_state.h"
#include "netlib/reporting.h"
#include "netlib/result_file.h"
#include "netlib/socket_layer.h"
#include "platform/socket.h"

namespace trovel {
namespace {

// Whom the kept control connection is logged in for, and where its server
// stands after the last transfer.
struct KeptConnection {
    std::string host;
    std::string port;
    std::string loginId;
    std::string password;
    bool directoryKnown = false;
    // The server's directory as the URL path names it. A request it does not
    // reach in one step is walked from "/", which is the login directory of
    // an anonymous server.
    std::string directory;
};

KeptConnection kept;
FtpServerKind serverKind = FtpServerKind::kUndetermined;
char reply[kReplySize];
char greeting[kReplySize];

TransactionContext& Control() {
    return Library().contexts->control;
}
TransactionContext& Listen() {
    return Library().contexts->listen;
}
TransactionContext& Data() {
    return Library().contexts->data;
}

bool Command(std::string_view command, std::string_view argument, std::string_view expectedCode,
             TraceArgument traceArgument = TraceArgument::kShown) {
    return SendCommand(Control(), command, argument, expectedCode, reply, traceArgument);
}

void AppendSlash(char (&field)[512]) {
    CopyText(field, std::string(FieldText(field)) + "/");
}

FtpServerKind AskServerKind() {
    if (Command("SYST", "", "215")) {
        return ServerKindNamedIn(ReplyLine(reply), KindSource::kSystemReply);
    }
    return ServerKindNamedIn(ReplyLine(greeting), KindSource::kGreeting);
}

// False after reporting error 18 or 19 for a missing login id or password,
// or when the server refuses the login.
bool LogIn(const FetchRecord& record) {
    if (record.loginId[0] == '\0') {
        return ReportError(kErrNoLoginId);
    }
    if (record.password[0] == '\0') {
        return ReportError(kErrNoPassword);
    }
    if (!ReceiveReply(Control(), greeting, "220") ||
        !Command("USER ", FieldText(record.loginId), "331") ||
        !Command("PASS ", FieldText(record.password), "230", TraceArgument::kMasked)) {
        return false;
    }
    SetStatus("Checking FTP server type...");
    Command("TYPE ", "I", "200");
    serverKind = AskServerKind();
    return true;
}

// Anyone could reach the port that PORT announced; only the server we are
// logged in to may deliver the data.
bool DataComesFromServer() {
    if (Data().address.sin_addr.s_addr == Control().address.sin_addr.s_addr) {
        return true;
    }
    Trace(TraceKind::kSocket, "Data connection from a foreign address refused");
    return false;
}

bool OpenDataConnection(bool listing, std::string_view fileName) {
    char portText[24];
    if (!T_Listen(Control(), Listen(), portText) || !Command("PORT ", portText, "220")) {
        return false;
    }
    bool requested = listing ? Command("LIST", "", "150") : Command("RETR ", fileName, "150");
    return requested && T_Accept(Listen(), Data()) && DataComesFromServer();
}

// Receives the data connection into record.resultFile. The data is whole
// only when the server closes the connection and then confirms the transfer
// with its completion reply: a reset (with its "426"), an Abort, or a server
// that gives up and closes both connections cuts it short. Reading that
// reply also keeps it from being taken for the reply to the next command.
bool ReceiveData(FetchRecord& record) {
    if (!ReceiveIntoResultFile(Data(), record, [] {
            return T_RecvSelToFile(Data()) == SelectionEnd::kComplete &&
                   ReceiveReply(Control(), reply, "226");
        })) {
        return false;
    }
    record.contentLength = Data().byteCount;
    return true;
}

bool TransferData(FetchRecord& record, bool listing, std::string_view fileName) {
    ResetContext(Listen(), "LISTEN");
    ResetContext(Data(), "DTP");
    bool received = OpenDataConnection(listing, fileName) && ReceiveData(record);
    T_Close(Listen());
    T_Close(Data());
    if (!received) {
        return ReportError(listing ? kErrListing : kErrFile);
    }
    return true;
}

// Replaces the received listing with its HTML page. False with error 20
// when the page cannot be written; the listing then stays.
bool ConvertListing(const FetchRecord& record, bool parentLink) {
    auto writeListing = [&](FILE* listing, HtmlPage& page) {
        WriteListingPage(listing, page, FieldText(record.host), parentLink, serverKind);
    };
    return ReplaceWithPage(record.resultFile, writeListing).has_value();
}

int ListDirectory(FetchRecord& record) {
    if (!TransferData(record, true, "")) {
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
    kept.directory = selector;
    kept.directoryKnown = true;
    // A raw listing is no page: it must not pass for one.
    if (!ConvertListing(record, selector.size() >= 2)) {
        return ReportError(kErrListing);
    }
    CopyText(record.contentType, "text/html");
    return 1;
}

int RetrieveFile(FetchRecord& record, std::string_view fileName) {
    if (!TransferData(record, false, fileName)) {
        return 0;
    }
    std::string_view selector = FieldText(record.selector);
    size_t slash = selector.rfind('/');
    kept.directory = slash == std::string_view::npos ? "" : selector.substr(0, slash);
    kept.directoryKnown = true;
    return 1;
}

// Walks path with CWD from the server's current directory. When every
// component is accepted the path is a directory and is listed; when the last
// one is refused it names a file, which is retrieved.
int Retrieve(FetchRecord& record, std::string path) {
    std::vector<std::string_view> components = PathComponents(path);
    if (components.empty()) {
        return ListDirectory(record);
    }
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        if (!Command("CWD ", components[i], "250")) {
            return 0;
        }
    }
    if (Command("CWD ", components.back(), "250")) {
        return ListDirectory(record);
    }
    return RetrieveFile(record, components.back());
}

// Retrieves record's path and remembers whether the server's directory is
// known afterwards.
int RetrieveFrom(FetchRecord& record, std::string path) {
    SetStatus("Retrieving: /%s", record.selector);
    int result = Retrieve(record, std::move(path));
    if (!result) {
        kept.directoryKnown = false;
    }
    return result;
}

// Mail and CSO lookups use the control context too.
bool IsKeptFor(const FetchRecord& record) {
    return strcmp(Control().name, "FTP") == 0 && kept.host == FieldText(record.host) &&
           kept.port == FieldText(record.port) && kept.loginId == FieldText(record.loginId) &&
           kept.password == FieldText(record.password);
}

// A kept connection may have heard from its server since the last transfer:
// a reply nobody asked for, which is read now so that it is not taken for the
// reply to the next command, or a notice that the server closes the
// connection.
bool ServerStillWaiting() {
    switch (platform::WaitReadable(Control().socket, 0)) {
        case platform::WaitResult::kTimedOut:
            return true;
        case platform::WaitResult::kFailed:
            return false;
        case platform::WaitResult::kReady:
            break;
    }
    return ReceiveReply(Control(), reply, "2") &&
           platform::WaitReadable(Control().socket, 0) == platform::WaitResult::kTimedOut;
}

// 1 when the kept connection served the request. Otherwise the connection
// is closed, so that a new one is made.
int RetrieveOnKeptConnection(FetchRecord& record) {
    if (!FtpControlConnectionOpen()) {
        return 0;
    }
    if (!IsKeptFor(record) || !ServerStillWaiting()) {
        CloseFtpConnections();
        return 0;
    }
    std::string selector(FieldText(record.selector));
    std::optional<std::string> step;
    if (kept.directoryKnown) {
        step = RelativeStep(kept.directory, selector);
    }
    if (!step && !Command("CWD ", "/", "250")) {
        CloseFtpConnections();
        return 0;
    }
    int result = RetrieveFrom(record, step ? *step : selector);
    if (!result) {
        CloseFtpConnections();
    }
    return result;
}

int RetrieveOnNewConnection(FetchRecord& record) {
    ResetContext(Control(), "FTP");
    ResetContext(Listen(), "LISTEN");
    ResetContext(Data(), "DTP");
    serverKind = FtpServerKind::kUndetermined;
    SetStatus("Connecting to: %s", record.host);
    if (!T_Connect(Control(), record)) {
        return ReportError(kErrConnect);
    }
    SetStatus("FTP Login (%s) to %s...", record.loginId, record.host);
    if (!LogIn(record)) {
        // A connection that is not logged in must not be kept.
        T_Close(Control());
        return ReportError(kErrFtpLogin);
    }
    kept = {std::string(FieldText(record.host)),
            std::string(FieldText(record.port)),
            std::string(FieldText(record.loginId)),
            std::string(FieldText(record.password)),
            true,
            ""};
    return RetrieveFrom(record, std::string(FieldText(record.selector)));
}

bool Aborted() {
    return Library().currentType != kTypeFtp;
}

}  // namespace

int FtpRetrieve(FetchRecord& record) {
    int result = RetrieveOnKeptConnection(record);
    if (!result && !Aborted()) {
        result = RetrieveOnNewConnection(record);
    }
    SetStatus(" ");
    return result;
}

void CloseFtpConnections() {
    Trace(TraceKind::kAlways, "Abort requested for transaction in progress: FTP");
    T_Close(Control());
    T_Close(Data());
    T_Close(Listen());
}

bool FtpControlConnectionOpen() {
    return Control().socket != -1;
}

}  // namespace trovel
