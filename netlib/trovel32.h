// The exported C interface of libtrovel32.so, the network library.
//
// Callers load the library by name and bind these functions with dlsym; the
// typedefs below name their types. Every function returns 1 for success and
// 0 for failure unless its comment says otherwise; after a failure
// UtlGetLastError() gives the id of the library's error text. Exactly one
// transaction runs at a time on the library's default session; sessions of
// the caller's own (below) run more at once. Nothing is thrown across this
// interface.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One request, allocated and zero-filled by the caller, filled by the library.
// The layout is fixed because it crosses between separately built
// deliverables; every text field is NUL-terminated within its field.
typedef struct FetchRecord {
    uint32_t callerFlag;       // the caller's own; never touched by the library
    int32_t internalType;      // set by the URL parser
    char contentType[256];     // MIME type of the result
    char nativeFileName[256];  // last component of the selector
    char resultFile[256];      // local file holding the result
    uint32_t contentLength;
    int32_t date;  // calendar times of the HTTP headers, -1 when unreadable
    int32_t expires;
    int32_t lastModified;
    char reserved[516];
    char url[512];
    char scheme[12];
    char host[64];
    char port[8];
    char selector[512];
    char loginId[64];
    char password[64];
} FetchRecord;

#ifdef __cplusplus
static_assert(sizeof(FetchRecord) == 2544);
static_assert(offsetof(FetchRecord, callerFlag) == 0);
static_assert(offsetof(FetchRecord, internalType) == 4);
static_assert(offsetof(FetchRecord, contentType) == 8);
static_assert(offsetof(FetchRecord, nativeFileName) == 264);
static_assert(offsetof(FetchRecord, resultFile) == 520);
static_assert(offsetof(FetchRecord, contentLength) == 776);
static_assert(offsetof(FetchRecord, date) == 780);
static_assert(offsetof(FetchRecord, expires) == 784);
static_assert(offsetof(FetchRecord, lastModified) == 788);
static_assert(offsetof(FetchRecord, reserved) == 792);
static_assert(offsetof(FetchRecord, url) == 1308);
static_assert(offsetof(FetchRecord, scheme) == 1820);
static_assert(offsetof(FetchRecord, host) == 1832);
static_assert(offsetof(FetchRecord, port) == 1896);
static_assert(offsetof(FetchRecord, selector) == 1904);
static_assert(offsetof(FetchRecord, loginId) == 2416);
static_assert(offsetof(FetchRecord, password) == 2480);
#endif

// Window messages sent (or, for trace lines, posted) to the caller's windows.
enum {
    TROVEL_STATUS_TEXT_MESSAGE = 0x0400 + 20,  // lParam: status text
    TROVEL_BYTE_COUNT_MESSAGE = 0x0400 + 21,   // lParam: running byte count
    TROVEL_ERROR_TEXT_MESSAGE = 0x0400 + 24,   // wParam: error id, lParam: text
    TROVEL_TRACE_LINE_MESSAGE = 0x0400 + 25,   // lParam: trace line
};

#define TROVEL_API __attribute__((visibility("default")))

// A window handle of the platform layer (platform/window.h); 0 names none.
typedef uintptr_t TrovelWindow;

// Allocates the library's connections and buffers. Every transaction and
// Abort fail with error 35 until it has succeeded. 1 also when already
// started; 0 (errors 34 and 36) when memory runs out.
TROVEL_API int StartupTrovel(void);
// Releases what StartupTrovel allocated, closing kept connections.
TROVEL_API void ShutdownTrovel(void);

// Fetches url into a local file named in record->resultFile (a new temporary
// file, owned by the caller afterwards, when the caller left it empty). 0 on
// failure, with UtlGetLastError() set except for an unknown scheme. Every
// request fails (error 4; 24 for PostThisURL, 31 for MailSMTP) when a text
// field of record is not terminated within its size.
TROVEL_API int GoGetThisURL(const char* url, FetchRecord* record);
// Fetches url with an HTTP GET through proxy ("host" or "host:port").
TROVEL_API int GoGetThisURLbyProxy(const char* proxy, const char* url, FetchRecord* record);
// HTTP only: a HEAD request that fills contentType, contentLength and the
// dates; resultFile is left empty. The response goes to a temporary file of
// the library's own, which it deletes: a file that resultFile named before
// is neither written nor deleted.
TROVEL_API int GetInfo(const char* url, FetchRecord* record);
// HTTP only: posts form data, the text data or (mode 1) the contents of the
// file at path data; the response goes to resultFile as for GoGetThisURL.
TROVEL_API int PostThisURL(const char* url, FetchRecord* record, const char* data, uint32_t mode);
// Submits the message file at messagePath to the mail server in record->host
// (and port). No URL is parsed. The file holds the message as it is to
// arrive: lines that begin with "." are dot-stuffed and the data is ended
// with CR LF "." CR LF by the library; every other byte goes as it is.
TROVEL_API int MailSMTP(FetchRecord* record, const char* sender, const char* recipient,
                        const char* messagePath);

// Cancels the transaction in progress; may be called from inside the
// caller's blocking hook, and the interrupted call then returns 0. 1 when
// a transaction was cancelled.
TROVEL_API int Abort(void);

// The news server every news URL goes to (1 to 63 characters): a host name,
// or a host and a port joined by a colon.
TROVEL_API int SetNewsServer(const char* host);
// The window that receives TROVEL_STATUS_TEXT_MESSAGE,
// TROVEL_BYTE_COUNT_MESSAGE and TROVEL_ERROR_TEXT_MESSAGE; 0 for none.
TROVEL_API void SetProgressMeterHwnd(TrovelWindow window);
// Sends "User-Agent: agent" and "Accept: */*" with every HTTP request. 0
// when agent is longer than 216 characters or holds a control byte (CR, LF
// and the like would start header lines of their own); the old agent then
// stays.
TROVEL_API int SetUserAgent(const char* agent);

// Trusts the CA certificates (PEM) in the file at path for https, besides
// the system's CA store; an empty path trusts the system's store alone. 0
// with error 44 when the file holds no certificate that can be read (the file
// trusted before stays). Works before StartupTrovel too.
TROVEL_API int SetCAFile(const char* path);

// HTTP requests from the next one on also send these header lines, after
// the library's own: "Name: value" lines joined by CR LF, without a final
// one; empty or null for none. 0 when a line is no header line (a name that
// is not an HTTP token, a value holding a control byte other than a tab) or
// the lines are longer than 4096 bytes; the lines set before then stay.
// Their values never reach a trace line: they may be cookies or passwords.
TROVEL_API int SetRequestHeaders(const char* lines);

// flag 1 (the default): a 301 or 302 answer is followed by the library,
// whose result is that of the new location. flag 0: no HTTP redirection is
// followed; a 301, 302, 303, 307 or 308 answer makes the request return 1
// with the response in resultFile (the caller deletes it), its status from
// UtlGetLastHttpStatus and its location, as the server wrote it, from
// UtlGetLastHttpField("location"); url stays the URL requested.
TROVEL_API void SetFollowRedirections(int flag);

// Trace switches: protocol lines, socket events, parsing and file details,
// and where trace lines go (stderr; the window that gets
// TROVEL_TRACE_LINE_MESSAGE). TraceToWindow returns 1 when flag is 1 and the
// trace window is on, else 0 (trace window off).
TROVEL_API void TraceNetTransactions(int flag);
TROVEL_API void TraceSocket(int flag);
TROVEL_API void TraceDetails(int flag);
TROVEL_API void TraceToDebug(int flag);
TROVEL_API int TraceToWindow(int flag, TrovelWindow window);

// The id of the last error reported, 0 before any; never cleared by success.
TROVEL_API uint32_t UtlGetLastError(void);
// The status code of the HTTP response that the latest GoGetThisURL,
// GoGetThisURLbyProxy, GetInfo or PostThisURL received last (after
// redirections); 0 when it received none (not HTTP, no response, or a
// status line that could not be read). A response whose status is not
// accepted (neither 200 to 203 nor 301 to 303) is left whole, header
// included, in resultFile.
TROVEL_API int32_t UtlGetLastHttpStatus(void);

// The value of the header field name (compared ignoring case; the first of
// that name counts) of the response whose status UtlGetLastHttpStatus gives:
// 1 with the value, without the blanks around it, in value (cut to size - 1
// bytes, terminated), 0 when that response has no such field or there is
// none (value is then empty when size is not 0).
TROVEL_API int UtlGetLastHttpField(const char* name, char* value, uint32_t size);

// --- Sessions ------------------------------------------------------------
//
// A session is a connection slot of its own: it runs one transaction at a
// time, keeps its connections between them, and reports to its own progress
// window. Several sessions run transactions at the same time, each on one
// thread at a time; the functions above run on the library's own default
// session. Settings (user agent, news server, CA file, trace switches) are
// shared by all. A session's fetches need StartupTrovel, like every
// transaction; close every session before ShutdownTrovel. Windows belong to
// the thread of the user interface: a session that runs on another thread
// gets no progress window, and trace lines go to a window only while no
// session runs on another thread.
typedef struct TrovelSession TrovelSession;

// What one fetch of a session asks for. Fields left zero ask for nothing.
typedef struct TrovelRequest {
    const char* url;
    // "host" or "host:port": an http or https URL goes through this proxy
    // (as GoGetThisURLbyProxy); null or empty: straight to the server.
    const char* proxy;
    // Header lines sent after the library's own, as SetRequestHeaders takes
    // them (cookies, conditional requests); null or empty: none. A fetch whose
    // lines SetRequestHeaders would refuse sends nothing and fails with
    // errorId 57, which no window hears of.
    const char* headerLines;
    // Nonzero: redirections are returned, not followed (as
    // SetFollowRedirections(0)).
    int returnRedirections;
    // The whole transfer, redirections included, fails (error 50) once it
    // has taken this long; 0: no limit.
    uint32_t transferTimeoutMs;
    // A document that comes compressed (which HTTP requests ask for) fails
    // (error 51) once more than this many bytes come out of its
    // decompression; 0: 4 GiB, the most a FetchRecord can describe.
    uint64_t maxDocumentBytes;
} TrovelRequest;

// What a fetch of a session tells beyond the FetchRecord.
typedef struct TrovelResponse {
    int32_t httpStatus;  // as UtlGetLastHttpStatus, for this fetch
    uint32_t errorId;    // the last error reported during a failed fetch; 0 else
} TrovelResponse;

// Called while a session's transaction waits, in place of the thread's
// blocking hook; nonzero when it did some work and wants to be called again
// before the wait goes on.
typedef int (*TrovelBlockingHook)(void* context);

// A new session, or null when memory runs out.
TROVEL_API TrovelSession* TrovelOpenSession(void);
// Closes the session's kept connections and frees it; not while it runs a
// transaction.
TROVEL_API void TrovelCloseSession(TrovelSession* session);
// Fetches request->url into record as GoGetThisURL does (through the proxy
// when the request names one) and fills *response. 0 with error 16 while the
// session runs another transaction.
TROVEL_API int TrovelSessionFetch(TrovelSession* session, const TrovelRequest* request,
                                  FetchRecord* record, TrovelResponse* response);
// Cancels the session's transaction in progress; 1 when there was one. From
// the session's own thread (its blocking hook, its progress window) the
// interrupted call fails at once; from any other thread at its next wait.
TROVEL_API int TrovelAbortSession(TrovelSession* session);
// A header field of the response the session received last, as
// UtlGetLastHttpField gives it for the library's default session (the
// location of a redirection returned, an entity tag, a Retry-After).
TROVEL_API int TrovelSessionHttpField(TrovelSession* session, const char* name, char* value,
                                      uint32_t size);
// The window that receives the session's progress and error messages; 0 for
// none.
TROVEL_API void TrovelSetSessionProgressWindow(TrovelSession* session, TrovelWindow window);
// Called on the thread of a session's transaction with each message that
// its progress window would receive, with the same parameters (a text is
// valid during the call only): how a session on a thread without windows
// tells its progress.
typedef void (*TrovelProgressCallback)(void* context, uint32_t message, uintptr_t wParam,
                                       intptr_t lParam);
// Sends the session's progress messages to callback (with context) in place
// of its progress window; a null callback sends them to the window again.
TROVEL_API void TrovelSetSessionProgressCallback(TrovelSession* session,
                                                 TrovelProgressCallback callback, void* context);
// The session's blocking hook and its context; a null hook runs the blocking
// hook installed on the waiting thread.
TROVEL_API void TrovelSetSessionBlockingHook(TrovelSession* session, TrovelBlockingHook hook,
                                             void* context);

// Dialog procedure of the CSO query dialog (platform/dialog.h), which a
// lookup of a Gopher item of type "2" shows: handles the dialog's creation
// and its OK and Cancel commands, returning nonzero for them; 0 for any other
// message.
TROVEL_API intptr_t GetCSOInput(TrovelWindow dialog, uint32_t message, uintptr_t wParam,
                                intptr_t lParam);

// Types of the entry points, for callers that bind them with dlsym.
typedef int (*StartupTrovelFunction)(void);
typedef void (*ShutdownTrovelFunction)(void);
typedef int (*GoGetThisURLFunction)(const char*, FetchRecord*);
typedef int (*GoGetThisURLbyProxyFunction)(const char*, const char*, FetchRecord*);
typedef int (*GetInfoFunction)(const char*, FetchRecord*);
typedef int (*PostThisURLFunction)(const char*, FetchRecord*, const char*, uint32_t);
typedef int (*MailSMTPFunction)(FetchRecord*, const char*, const char*, const char*);
typedef int (*AbortFunction)(void);
typedef int (*SetNewsServerFunction)(const char*);
typedef void (*SetProgressMeterHwndFunction)(TrovelWindow);
typedef int (*SetUserAgentFunction)(const char*);
typedef int (*SetCAFileFunction)(const char*);
typedef int (*SetRequestHeadersFunction)(const char*);
typedef void (*SetFollowRedirectionsFunction)(int);
typedef void (*TraceSwitchFunction)(int);
typedef int (*TraceToWindowFunction)(int, TrovelWindow);
typedef uint32_t (*UtlGetLastErrorFunction)(void);
typedef int32_t (*UtlGetLastHttpStatusFunction)(void);
typedef int (*UtlGetLastHttpFieldFunction)(const char*, char*, uint32_t);
typedef intptr_t (*GetCSOInputFunction)(TrovelWindow, uint32_t, uintptr_t, intptr_t);
typedef TrovelSession* (*TrovelOpenSessionFunction)(void);
typedef void (*TrovelCloseSessionFunction)(TrovelSession*);
typedef int (*TrovelSessionFetchFunction)(TrovelSession*, const TrovelRequest*, FetchRecord*,
                                          TrovelResponse*);
typedef int (*TrovelAbortSessionFunction)(TrovelSession*);
typedef int (*TrovelSessionHttpFieldFunction)(TrovelSession*, const char*, char*, uint32_t);
typedef void (*TrovelSetSessionProgressWindowFunction)(TrovelSession*, TrovelWindow);
typedef void (*TrovelSetSessionBlockingHookFunction)(TrovelSession*, TrovelBlockingHook, void*);
typedef void (*TrovelSetSessionProgressCallbackFunction)(TrovelSession*, TrovelProgressCallback,
                                                         void*);

#ifdef __cplusplus
}
#endif
