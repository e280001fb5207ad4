// libtrovel32.so as a caller sees it: opened with dlopen from the build's
// bin directory, every entry point bound with dlsym.
#pragma once

#include <string>
#include <vector>

#include "netlib/trovel32.h"
#include "platform/window.h"

namespace gtrx::test {

struct TrovelLibrary {
    StartupTrovelFunction StartupTrovel;
    ShutdownTrovelFunction ShutdownTrovel;
    GoGetThisURLFunction GoGetThisURL;
    GoGetThisURLbyProxyFunction GoGetThisURLbyProxy;
    GetInfoFunction GetInfo;
    PostThisURLFunction PostThisURL;
    MailSMTPFunction MailSMTP;
    AbortFunction Abort;
    SetNewsServerFunction SetNewsServer;
    SetProgressMeterHwndFunction SetProgressMeterHwnd;
    SetUserAgentFunction SetUserAgent;
    SetCAFileFunction SetCAFile;
    SetRequestHeadersFunction SetRequestHeaders;
    SetFollowRedirectionsFunction SetFollowRedirections;
    TraceSwitchFunction TraceNetTransactions;
    TraceSwitchFunction TraceSocket;
    TraceSwitchFunction TraceDetails;
    TraceSwitchFunction TraceToDebug;
    TraceToWindowFunction TraceToWindow;
    UtlGetLastErrorFunction UtlGetLastError;
    UtlGetLastHttpStatusFunction UtlGetLastHttpStatus;
    UtlGetLastHttpFieldFunction UtlGetLastHttpField;
    GetCSOInputFunction GetCSOInput;
    TrovelOpenSessionFunction TrovelOpenSession;
    TrovelCloseSessionFunction TrovelCloseSession;
    TrovelSessionFetchFunction TrovelSessionFetch;
    TrovelAbortSessionFunction TrovelAbortSession;
    TrovelSessionHttpFieldFunction TrovelSessionHttpField;
    TrovelSetSessionProgressWindowFunction TrovelSetSessionProgressWindow;
    TrovelSetSessionBlockingHookFunction TrovelSetSessionBlockingHook;
};

// The library, loaded once per process; throws std::runtime_error when it or
// an entry point is missing.
const TrovelLibrary& Trovel();

// The library at path (a copy elsewhere is a library of its own, with its own
// state), loaded for the rest of the process; throws as Trovel() does.
TrovelLibrary LoadTrovel(const std::string& path);

// What a window registered as progress or trace window received.
struct ReceivedMessage {
    uint32_t message;
    uintptr_t wParam;
    std::string text;    // for status, error and trace messages
    uint32_t byteCount;  // for byte-count messages
};

// A window that records every message it gets, for the life of the object.
class RecordingWindow {
  public:
    RecordingWindow();
    ~RecordingWindow();
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    platform::WindowHandle handle() const { return handle_; }
    const std::vector<ReceivedMessage>& messages() const { return messages_; }
    std::vector<std::string> texts(uint32_t message) const;
    // The ids of the error messages received, in order.
    std::vector<uintptr_t> errorIds() const;
    // True once a byte count has arrived.
    bool receivedBytes() const;
    // The byte counts received, in order.
    std::vector<uint32_t> byteCounts() const;
    void clear() { messages_.clear(); }

  private:
    platform::WindowHandle handle_;
    std::vector<ReceivedMessage> messages_;
};

}  // namespace gtrx::test
