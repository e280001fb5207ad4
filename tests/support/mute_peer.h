// A peer that never answers, for tests of transfers that hang.
#pragma once

#include <string>
#include <vector>

namespace gtrx::test {

// A peer on 127.0.0.1 that takes connections and reads their requests but
// never answers, for the life of the object.
class MutePeer {
  public:
    MutePeer();
    ~MutePeer();
    MutePeer(const MutePeer&) = delete;
    MutePeer& operator=(const MutePeer&) = delete;

    int port() const { return port_; }

    // The head of the next connection's request; empty when none came
    // within timeoutMs.
    std::string nextRequest(int timeoutMs);

  private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> connections_;
};

}  // namespace gtrx::test
