// A transfer channel over the network library's sessions of a run.
#pragma once

#include <atomic>
#include <chrono>

#include "engine/net_library.h"
#include "engine/net_sessions.h"
#include "engine/transfer.h"

namespace gtrx {

// Runs each transfer on a session of its server borrowed from the run's
// sessions (NetSessions), so that the walk's requests and those made ahead
// share each server's connection. The session tells its progress to the
// transfer's receiver instead of a window. A transfer is given up when
// abort() asks for it, when nothing came for idleLimit (zero: never) and
// once it received more than its request's maxBytes. The entry points and
// the sessions must outlive the channel.
class SessionChannel : public TransferChannel {
  public:
    SessionChannel(const NetLibraryEntryPoints& library, NetSessions& sessions,
                   std::chrono::seconds idleLimit)
        : library_(library), sessions_(sessions), idleLimit_(idleLimit) {}

    // Without a session (the library cannot open one) the result is a
    // failure without a file.
    void transfer(const TransferRequest& request, TransferResult& result,
                  const Progress& progress) override;
    // The transfer in progress gives up at its next wait; asked between
    // transfers, the next one does.
    void abort() override { aborting_ = true; }

  private:
    using Clock = std::chrono::steady_clock;

    static int Hook(void* context);
    static void Tell(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam);
    std::string field(const char* name) const;

    const NetLibraryEntryPoints& library_;
    NetSessions& sessions_;
    const std::chrono::seconds idleLimit_;
    std::atomic<bool> aborting_{false};
    // Of the transfer in progress, on its thread.
    TrovelSession* session_ = nullptr;
    const Progress* progress_ = nullptr;
    uint64_t maxBytes_ = 0;
    Clock::time_point lastHeard_;
    bool timedOut_ = false;
};

}  // namespace gtrx
