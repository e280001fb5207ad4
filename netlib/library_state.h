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

// The settings of SetUserAgent and SetNewsServer, and the CSO query that the
// query dialog keeps between lookups.
class SharedSettings {
  public:
    // "User-Agent: ...\r\nAccept: */*", or empty before SetUserAgent.
    std::string userAgentHeader() const;
    void setUserAgentHeader(std::string header);
    // The news server every news URL goes to, or empty.
    std::string newsServer() const;
    void setNewsServer(std::string server);
    // The query last taken from the CSO dialog (cso_dialog.h), or empty.
    std::string csoQuery() const;
    void setCsoQuery(std::string query);

  private:
    mutable std::mutex lock_;
    std::string userAgentHeader_;
    std::string newsServer_;
    std::string csoQuery_;
};

struct LibraryState {
    std::atomic<bool> started = false;
    SharedSettings settings;
    TraceSwitches trace;
    // The session of the exported one-transaction functions, which their
    // caller calls from one thread. Its buffers live from StartupTrovel to
    // ShutdownTrovel.
    Session defaultSession;
    // How many of those functions are on that thread's stack: ShutdownTrovel
    // called from inside one (through the caller's message pump) leaves the
    // buffers to the outermost one to release.
    int defaultSessionEntries = 0;
};

LibraryState& Library();

}  // namespace trovel
