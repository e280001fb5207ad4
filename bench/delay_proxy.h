// A relay on 127.0.0.1 that holds the bytes of each direction for a delay
// before passing them on, as a network path of that latency does: a round
// trip takes twice the delay. The rate is not limited.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace gtrx::bench {

class DelayProxy {
  public:
    // Listens on a free port of 127.0.0.1 and relays every connection made
    // there to targetPort of 127.0.0.1, until destroyed. Throws
    // std::runtime_error when it cannot listen.
    DelayProxy(int targetPort, std::chrono::milliseconds delay);
    // Closes the connections it relays.
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    int port() const { return port_; }

  private:
    struct Connection;

    void acceptConnections();

    int targetPort_;
    std::chrono::milliseconds delay_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::mutex lock_;
    std::vector<std::unique_ptr<Connection>> connections_;  // under lock_
    std::thread acceptor_;
};

}  // namespace gtrx::bench
