// The growing byte count of one receive as the progress window hears it.
#pragma once

#include <stdint.h>

#include "netlib/reporting.h"

namespace trovel {

// Sent at most every kByteCountStep bytes while data keeps coming, and
// whenever the receive waits or ends with bytes the window has not heard of:
// a stalled transfer shows all that has arrived.
class ByteCountReports {
  public:
    static constexpr uint32_t kByteCountStep = 64 * 1024;

    explicit ByteCountReports(Session& session) : session_(session) {}

    void received(uint32_t byteCount) {
        if (byteCount - reported_ >= kByteCountStep) {
            send(byteCount);
        }
    }
    void catchUp(uint32_t byteCount) {
        if (byteCount != reported_) {
            send(byteCount);
        }
    }

  private:
    void send(uint32_t byteCount) {
        reported_ = byteCount;
        ReportByteCount(session_, byteCount);
    }

    Session& session_;
    uint32_t reported_ = 0;
};

}  // namespace trovel
