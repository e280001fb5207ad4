/*
 * Opens libtrovel32.so at run time, fills a table of typed function pointers from its exports, and
 * logs the window messages that come back while it works. Trovel() shares one table across the
 * process, while LoadTrovel builds a new one for a given path. RecordingWindow turns each incoming
 * message into a ReceivedMessage, and its query methods filter that one log in order of arrival.
 */
#include "tests/netlib/trovel_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <stdexcept>

namespace gtrx::test {
namespace {

// Function is deduced from the table's field, so the cast takes the type declared there; dlsym
// itself checks only the name. A null address throws, so a table that LoadTrovel returns has no
// null entry.
template <typename Function>
void Bind(void* library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(library, name));
    if (!*function) {
        throw std::runtime_error(std::string("libtrovel32.so lacks ") + name);
    }
}

}  // namespace

TrovelLibrary LoadTrovel(const std::string& path) {
    // RTLD_NOW makes an unresolved function fail here instead of in the middle of a test, and
    // RTLD_LOCAL keeps these symbols from serving libraries loaded later. The handle is not
    // closed, because the pointers in the table are valid only while the library stays loaded.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        throw std::runtime_error(dlerror());
    }
    TrovelLibrary trovel;
    Bind(library, "StartupTrovel", &trovel.StartupTrovel);
    Bind(library, "ShutdownTrovel", &trovel.ShutdownTrovel);
    Bind(library, "GoGetThisURL", &trovel.GoGetThisURL);
    Bind(library, "GoGetThisURLbyProxy", &trovel.GoGetThisURLbyProxy);
    Bind(library, "GetInfo", &trovel.GetInfo);
    Bind(library, "PostThisURL", &trovel.PostThisURL);
    Bind(library, "MailSMTP", &trovel.MailSMTP);
    Bind(library, "Abort", &trovel.Abort);
    Bind(library, "SetNewsServer", &trovel.SetNewsServer);
    Bind(library, "SetProgressMeterHwnd", &trovel.SetProgressMeterHwnd);
    Bind(library, "SetUserAgent", &trovel.SetUserAgent);
    Bind(library, "SetCAFile", &trovel.SetCAFile);
    Bind(library, "SetRequestHeaders", &trovel.SetRequestHeaders);
    Bind(library, "SetFollowRedirections", &trovel.SetFollowRedirections);
    Bind(library, "TraceNetTransactions", &trovel.TraceNetTransactions);
    Bind(library, "TraceSocket", &trovel.TraceSocket);
    Bind(library, "TraceDetails", &trovel.TraceDetails);
    Bind(library, "TraceToDebug", &trovel.TraceToDebug);
    Bind(library, "TraceToWindow", &trovel.TraceToWindow);
    Bind(library, "UtlGetLastError", &trovel.UtlGetLastError);
    Bind(library, "UtlGetLastHttpStatus", &trovel.UtlGetLastHttpStatus);
    Bind(library, "UtlGetLastHttpField", &trovel.UtlGetLastHttpField);
    Bind(library, "GetCSOInput", &trovel.GetCSOInput);
    Bind(library, "TrovelOpenSession", &trovel.TrovelOpenSession);
    Bind(library, "TrovelCloseSession", &trovel.TrovelCloseSession);
    Bind(library, "TrovelSessionFetch", &trovel.TrovelSessionFetch);
    Bind(library, "TrovelAbortSession", &trovel.TrovelAbortSession);
    Bind(library, "TrovelSessionHttpField", &trovel.TrovelSessionHttpField);
    Bind(library, "TrovelSetSessionProgressWindow", &trovel.TrovelSetSessionProgressWindow);
    Bind(library, "TrovelSetSessionBlockingHook", &trovel.TrovelSetSessionBlockingHook);
    return trovel;
}

const TrovelLibrary& Trovel() {
    // Initialized on the first call; if loading throws, the next call tries again.
    static const TrovelLibrary trovel = LoadTrovel(GTRX_BIN_DIR "/libtrovel32.so");
    return trovel;
}

RecordingWindow::RecordingWindow() {
    // The callback captures this, so the object must stay at its address, which is why copying is
    // deleted.
    handle_ = platform::CreateWindowHandle(
        [this](platform::WindowHandle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
            ReceivedMessage received{message, wParam, "", 0};
            if (message == TROVEL_BYTE_COUNT_MESSAGE) {
                received.byteCount = static_cast<uint32_t>(lParam);
            } else {
                // Here lParam is the address of a C string, and the assignment copies its text at
                // once, so the sender may reuse the buffer. For a byte count lParam is the number
                // itself and must not be followed as a pointer.
                received.text = reinterpret_cast<const char*>(lParam);
            }
            messages_.push_back(received);
            return intptr_t{0};
        });
}

RecordingWindow::~RecordingWindow() {
    // The body of a destructor runs before the members go, so messages_ still exists while the
    // window is being destroyed.
    platform::DestroyWindowHandle(handle_);
}

std::vector<std::string> RecordingWindow::texts(uint32_t message) const {
    std::vector<std::string> texts;
    for (const ReceivedMessage& received : messages_) {
        if (received.message == message) {
            texts.push_back(received.text);
        }
    }
    return texts;
}

std::vector<uintptr_t> RecordingWindow::errorIds() const {
    std::vector<uintptr_t> ids;
    for (const ReceivedMessage& received : messages_) {
        if (received.message == TROVEL_ERROR_TEXT_MESSAGE) {
            // The id of an error travels in wParam, beside the text in lParam.
            ids.push_back(received.wParam);
        }
    }
    return ids;
}

std::vector<uint32_t> RecordingWindow::byteCounts() const {
    std::vector<uint32_t> counts;
    for (const ReceivedMessage& received : messages_) {
        if (received.message == TROVEL_BYTE_COUNT_MESSAGE) {
            counts.push_back(received.byteCount);
        }
    }
    return counts;
}

bool RecordingWindow::receivedBytes() const {
    return std::any_of(messages_.begin(), messages_.end(), [](const ReceivedMessage& received) {
        return received.message == TROVEL_BYTE_COUNT_MESSAGE;
    });
}

}  // namespace gtrx::test
