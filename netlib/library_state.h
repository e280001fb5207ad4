// What the library holds once per process: whether it is started, the
// settings every session shares, the trace switches, and the default session
// that the exported one-transaction interface runs on. Sessions run on
// several threads at once: every field here is read and written under its
// lock or atomically.
#pragma once

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <string>

#include "netlib/session.h"
#include "platform/window.h"

namespace trovel {

struct TraceSwitches {
    std::atomic<int> transactions = 0;
    std::atomic<int> socket = 0;
    std::atomic<int> details = 0;
    std::atomic<int> toDebugger = 0;
    std::atomic<platform::WindowHandle> window = 0;  // 0: trace window off
};

// The settings of SetUserAgent and SetNewsServer.
class SharedSettings {
  public:
    // "User-Agent: ...\r\nAccept: */*", or empty before SetUserAgent.
    std::string userAgentHeader() const;
    void setUserAgentHeader(std::string header);
    // The news server every news URL goes to, or empty.
    std::string newsServer() const;
    void setNewsServer(std::string server);

  private:
    mutable std::mutex lock_;
    std::string userAgentHeader_;
    std::string newsServer_;
};

struct LibraryState {
    std::atomic<bool> started = false;
    SharedSettings settings;
    TraceSwitches trace;
    // The session of the exported one-transaction functions, which their
    // caller calls from one thread. Its buffers live from StartupTrovel to
    // ShutdownTrovel.
    Session defaultSession;
};

LibraryState& Library();

}  // namespace trovel
