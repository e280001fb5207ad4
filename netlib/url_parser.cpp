/*
 * Turns URL text into the fields of a FetchRecord in stages, each stage reading what the one
 * before wrote there. ParseUrl stores the text and the scheme, then hands the rest to ParseNewsUrl
 * or ParseServerUrl, which fill host, port and selector and call DetermineType to set the internal
 * type from scheme and selector. ApplyProxy works on a record that has already been parsed, since
 * it reads internalType and url. The shared state is the news server in the library settings,
 * which ParseNewsUrl reads, and the session's current news group.
 */
#include "netlib/url_parser.h"

#include <algorithm>
#include <string>

#include "netlib/bounded_text.h"
#include "netlib/errors.h"
#include "netlib/library_state.h"
#include "netlib/reporting.h"
#include "netlib/session.h"
#include "netlib/text_helpers.h"

namespace trovel {
namespace {

// from must not be empty: every text starts with an empty one, so the loop would never advance.
// Replaced text is not scanned again.
std::string ReplaceAll(std::string_view text, std::string_view from, char to) {
    std::string replaced;
    while (!text.empty()) {
        if (text.starts_with(from)) {
            replaced += to;
            text.remove_prefix(from.size());
        } else {
            replaced += text.front();
            text.remove_prefix(1);
        }
    }
    return replaced;
}

// '\0' stands for an empty selector, which asks for the server's top menu. Characters without a
// case, '0' among them, count as text.
int GopherType(char first) {
    switch (first) {
        case '\0':
        case '1':
            return kTypeGopherMenu;
        case '2':
            return kTypeCso;
        case '4':
        case '5':
        case '6':
        case '9':
            return kTypeGopherFile;
        case '7':
            return kTypeGopherSearch;
        case ':':
        case 'I':
            return kTypeGopherImage;
        case '<':
            return kTypeGopherSound;
        default:
            return kTypeGopherText;
    }
}

void DetermineGopherType(FetchRecord& record) {
    std::string selector(FieldText(record.selector));
    // A type character written twice (11/dir) stands for one.
    if (selector.size() >= 2 && selector[0] == selector[1]) {
        selector.erase(0, 1);
    }
    // Decoded after the doubled character is dropped, and only for blanks; other escapes stay as
    // written.
    selector = ReplaceAll(selector, "%20", ' ');
    CopyText(record.selector, selector);
    // "11/dir" has become "1/dir" by now, so '1' makes it a menu.
    record.internalType = GopherType(selector.empty() ? '\0' : selector[0]);
}

void DetermineNewsType(Session& session, FetchRecord& record) {
    std::string_view selector = FieldText(record.selector);
    if (selector.find('@') != std::string_view::npos) {
        record.internalType = kTypeNewsArticle;
    } else if (selector == "zz__prevrange") {
        record.internalType = kTypeNewsPreviousRange;
    } else if (selector == "zz__nextrange") {
        record.internalType = kTypeNewsNextRange;
    } else {
        record.internalType = kTypeNewsGroup;
        CopyText(session.news.group, selector);
    }
}

// Keeps a port that is already there, so DetermineType can run again after an explicit port was
// stored.
void DefaultPort(FetchRecord& record, const char* port) {
    if (record.port[0] == '\0') {
        CopyText(record.port, port);
    }
}

// Leaves nativeFileName as it was when the selector is empty or would not fit its 256 bytes with
// the terminator. A selector that ends in "/" gives an empty name.
void DeriveNativeFileName(FetchRecord& record) {
    std::string_view selector = FieldText(record.selector);
    if (selector.empty() || selector.size() > 255) {
        return;
    }
    // A backslash wins over any slash, even a later one: "a\b/c" gives "b/c".
    size_t cut = selector.rfind('\\');
    if (cut == std::string_view::npos) {
        cut = selector.rfind('/');
    }
    CopyText(record.nativeFileName,
             cut == std::string_view::npos ? selector : selector.substr(cut + 1));
    Trace(TraceKind::kDetails, "Native file name: %s", record.nativeFileName);
}

// Sets internalType from scheme and selector and fills the default port.
void DetermineType(Session& session, FetchRecord& record) {
    const std::string scheme = Lowered(FieldText(record.scheme));
    if (scheme == "http") {
        record.internalType = kTypeHttp;
        DefaultPort(record, "80");
    } else if (scheme == "https") {
        record.internalType = kTypeHttps;
        DefaultPort(record, "443");
    } else if (scheme == "gopher") {
        DetermineGopherType(record);
        DefaultPort(record, "70");
    } else if (scheme == "ftp") {
        record.internalType = kTypeFtp;
    } else if (scheme == "file") {
        record.internalType = kTypeLocalFile;
    } else if (scheme == "news") {
        DetermineNewsType(session, record);
        DefaultPort(record, "119");
    } else {
        // No failure here: the parse still returns 1, with this type in the record.
        record.internalType = kTypeUnknown;
        Trace(TraceKind::kDetails, "Internal type is: %d", kTypeUnknown);
    }
}

// The news URL carries a group name, an article id or a range word, and the
// host is the configured news server. A server set as "host:port" is reached
// on that port.
int ParseNewsUrl(Session& session, std::string_view rest, FetchRecord& record) {
    // Must precede DetermineType, which tells group, article and range apart by the selector.
    // There is no "//" to skip: "news:comp.lang.c" gives "comp.lang.c".
    CopyText(record.selector, rest);
    std::string server = Library().settings.newsServer();
    size_t colon = server.find(':');
    // Without a colon, substr takes the whole name and the port stays empty, so DetermineType
    // fills in 119.
    CopyText(record.host, server.substr(0, colon));
    if (colon != std::string_view::npos) {
        std::string_view port = std::string_view(server).substr(colon + 1);
        if (port.size() > kMaxPortLength) {
            return 0;
        }
        CopyText(record.port, port);
    }
    DetermineType(session, record);
    return 1;
}

// The selector of a server URL from its path: "/" and the path for HTTP, the
// path without its leading "/" otherwise; a fragment is cut off.
void SetSelector(FetchRecord& record, std::string_view path) {
    std::string selector;
    if (IsHttpType(record.internalType)) {
        selector = '/';
        selector += path;
    } else {
        selector = path.starts_with('/') ? path.substr(1) : path;
    }
    CopyText(record.selector, selector.substr(0, selector.find('#')));
    Trace(TraceKind::kDetails, "Selector: %s\n", record.selector);
}

// Moves a ":port" from the end of record's host into its port; false when
// the port is too long.
bool SplitPort(FetchRecord& record) {
    char* portColon = strchr(record.host, ':');
    if (!portColon) {
        return true;
    }
    *portColon = '\0';
    // The port text still lies in record.host, behind the terminator just written, and is copied
    // from there.
    std::string_view port = portColon + 1;
    if (port.size() > kMaxPortLength) {
        return false;
    }
    CopyText(record.port, port);
    Trace(TraceKind::kDetails, "Port: %s", record.port);
    return true;
}

// The part of a URL with a server after its scheme's colon: "//host[:port]/path".
int ParseServerUrl(Session& session, std::string_view rest, FetchRecord& record) {
    rest.remove_prefix(std::min<size_t>(2, rest.size()));  // the "//", not verified
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return ReportError(session, kErrNoHost);
    }
    std::string_view host = rest.substr(0, slash);
    // host still includes any ":port" here, so both together must fit in 63 characters.
    if (host.empty() || host.size() > kMaxHostLength || HasBlankOrControl(host)) {
        return ReportError(session, kErrParseUrl);
    }
    CopyText(record.host, Lowered(host));
    Trace(TraceKind::kDetails, "Host: %s\n", record.host);

    std::string_view path = rest.substr(slash + 1);
    // For a path of blanks alone find_first_not_of gives npos; min turns that into the full length
    // and the path becomes empty.
    path.remove_prefix(std::min(path.find_first_not_of(' '), path.size()));
    if (path.size() > kMaxSelectorLength) {
        return ReportError(session, kErrParseUrl);
    }
    // First pass: SetSelector needs internalType to choose the selector's form. A Gopher type
    // found now comes from the record's old selector and is provisional.
    DetermineType(session, record);
    SetSelector(record, path);
    if (!SplitPort(record)) {
        return 0;
    }
    DetermineType(session, record);
    DeriveNativeFileName(record);
    return 1;
}

}  // namespace

int ParseUrl(Session& session, std::string_view url, FetchRecord& record) {
    if (url.empty()) {
        Trace(TraceKind::kDetails, "URL string has 0 length, not resolved");
        return ReportError(session, kErrParseUrl);
    }
    if (url.size() > kMaxUrlLength) {
        Trace(TraceKind::kDetails, "URL string exceeds max length of %d, not resolved",
              static_cast<int>(kMaxUrlLength));
        return ReportError(session, kErrParseUrl);
    }
    // url may point into record itself (a redirection passes record.url).
    const std::string text(url.substr(0, url.find('\0')));
    CopyText(record.url, text);
    // A port left from an earlier parse of the same record must not stick.
    record.port[0] = '\0';
    Trace(TraceKind::kDetails, "Resolving URL: %s\n", record.url);

    // The first colon ends the scheme, so a URL without one is misread at its port: "h:80/x" gives
    // scheme "h", and then fails for its empty host.
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return ReportError(session, kErrNoProtocol);
    }
    if (colon == 0 || colon > kMaxSchemeLength) {
        return ReportError(session, kErrParseUrl);
    }
    CopyText(record.scheme, Lowered(text.substr(0, colon)));
    Trace(TraceKind::kDetails, "Type: %s\n", record.scheme);

    std::string_view rest = std::string_view(text).substr(colon + 1);
    if (FieldText(record.scheme) == "news") {
        return ParseNewsUrl(session, rest, record);
    }
    return ParseServerUrl(session, rest, record);
}

// Can fail after the host was replaced, when the port is too long, so a record is not fit for use
// after 0.
int ApplyProxy(std::string_view proxy, FetchRecord& record) {
    if (proxy.empty()) {
        Trace(TraceKind::kDetails, "Proxy Host string has 0 length, not resolved");
        return 0;
    }
    if (proxy.size() > kMaxProxyLength) {
        Trace(TraceKind::kDetails, "Proxy Host string exceeds max length of %d, not resolved",
              static_cast<int>(kMaxProxyLength));
        return 0;
    }
    std::string_view host = proxy.substr(0, proxy.find(':'));
    // Blanks and control characters would end up in request lines and headers.
    if (HasBlankOrControl(proxy) || host.empty() || host.size() > kMaxHostLength) {
        return 0;
    }
    // Copied into a string because a string_view need not be terminated, as %s requires.
    Trace(TraceKind::kDetails, "Resolving Proxy Host: %s\n", std::string(proxy).c_str());
    CopyText(record.host, host);
    Trace(TraceKind::kDetails, "Proxy Host: %s\n", std::string(proxy).c_str());
    // True only when proxy has a colon: "cache:3128" gives host "cache" and port "3128". Without
    // one, record.port keeps what the URL's parse set, such as "80" for plain HTTP.
    if (host.size() < proxy.size()) {
        std::string_view port = proxy.substr(host.size() + 1);
        if (port.size() > kMaxPortLength) {
            return 0;
        }
        CopyText(record.port, port);
        Trace(TraceKind::kDetails, "Proxy Host's Port: %s", record.port);
    }
    // An https request goes through a tunnel (CONNECT) to the server itself,
    // which is asked for the path alone.
    if (record.internalType != kTypeHttps) {
        // The proxy learns the real server from the full URL, since record.host now names the
        // proxy. nativeFileName keeps the name derived from the original selector.
        CopyText(record.selector, FieldText(record.url));
    }
    return 1;
}

// The limit covers host and port together. ParseNewsUrl splits the text at each news URL and
// checks the port's length there.
int SetNewsServerName(std::string_view host) {
    if (host.empty() || host.size() > kMaxNewsServerLength) {
        Trace(TraceKind::kDetails, "Invalid News Server Hostname.");
        return 0;
    }
    Library().settings.setNewsServer(std::string(host));
    return 1;
}

}  // namespace trovel
