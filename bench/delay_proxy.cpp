/*
 * Relays loopback TCP connections and holds the bytes of each way for a fixed time. The acceptor
 * thread pairs each client with a new socket to the target and hands both to a Connection, which
 * runs one Direction per way. In a Direction a reader thread stamps each piece with its due time
 * and queues it, and a writer thread sleeps until then and sends it, so waiting never holds up
 * reading. Shutdown runs in order: the acceptor is joined first, then each connection's sockets
 * are shut down to wake its threads, and closed once these are joined.
 */
#include "bench/delay_proxy.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <stdexcept>
#include <string>

#include "tests/support/server_process.h"

namespace gtrx::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Without this, Nagle's algorithm could hold a small piece back until earlier bytes are
// acknowledged, adding time beyond the set delay.
void NoDelay(int socket) {
    int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// One direction of a connection: what is read from one end is written to the
// other once its delay has passed. An empty piece stands for the end.
class Direction {
  public:
    Direction(int from, int to, std::chrono::milliseconds delay)
        : from_(from), to_(to), delay_(delay) {}

    // Kept out of the constructor so that Connection can build both directions before a thread
    // runs. The threads hold this, so the object must stay where it is until join returns.
    void start() {
        reader_ = std::thread([this] { read(); });
        writer_ = std::thread([this] { write(); });
    }
    void join() {
        reader_.join();
        writer_.join();
    }

  private:
    struct Piece {
        Clock::time_point due;
        std::string bytes;
    };

    void read() {
        char buffer[64 * 1024];
        for (;;) {
            ssize_t count = recv(from_, buffer, sizeof buffer, 0);
            // End of stream and a receive error both queue an empty piece. The end thus waits its
            // turn behind the last bytes, and the writer always gets a piece to stop on.
            push(count > 0 ? std::string(buffer, static_cast<size_t>(count)) : std::string());
            if (count <= 0) {
                return;
            }
        }
    }

    void push(std::string bytes) {
        std::lock_guard<std::mutex> hold(lock_);
        // Due times count from arrival: with a delay of 25 ms, pieces read at 0 and 10 ms are due
        // at 25 and 35 ms. Stamped under the lock with one delay, they never decrease, so the
        // writer need only look at the front.
        pieces_.push_back({Clock::now() + delay_, std::move(bytes)});
        ready_.notify_one();
    }

    void write() {
        for (;;) {
            Piece piece;
            {
                std::unique_lock<std::mutex> hold(lock_);
                ready_.wait(hold, [this] { return !pieces_.empty(); });
                piece = std::move(pieces_.front());
                pieces_.pop_front();
            }
            // The lock is released by now, so the reader can queue more during the sleep. A due
            // time already past returns at once.
            std::this_thread::sleep_until(piece.due);
            if (piece.bytes.empty()) {
                // Closes only the sending half, since the other direction may still be carrying a
                // reply.
                shutdown(to_, SHUT_WR);
                return;
            }
            for (size_t sent = 0; sent < piece.bytes.size();) {
                // send may take only part of a piece, hence the loop; MSG_NOSIGNAL turns a closed
                // peer into an error return instead of a SIGPIPE that would end the process.
                ssize_t count =
                    send(to_, piece.bytes.data() + sent, piece.bytes.size() - sent, MSG_NOSIGNAL);
                if (count <= 0) {
                    shutdown(from_, SHUT_RDWR);  // the reader ends too
                    return;
                }
                sent += static_cast<size_t>(count);
            }
        }
    }

    int from_;
    int to_;
    std::chrono::milliseconds delay_;
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<Piece> pieces_;
    std::thread reader_;
    std::thread writer_;
};

}  // namespace

struct DelayProxy::Connection {
    Connection(int client, int server, std::chrono::milliseconds delay)
        : client(client), server(server), up(client, server, delay), down(server, client, delay) {
        up.start();
        down.start();
    }
    ~Connection() {
        // Wakes threads blocked in recv or send. The descriptors are closed only after the joins,
        // so that their numbers cannot be reused while a thread still works with them. A sleeping
        // writer can hold up the join for about one delay.
        shutdown(client, SHUT_RDWR);
        shutdown(server, SHUT_RDWR);
        up.join();
        down.join();
        close(client);
        close(server);
    }

    int client;
    int server;
    Direction up;
    Direction down;
};

DelayProxy::DelayProxy(int targetPort, std::chrono::milliseconds delay)
    : targetPort_(targetPort), delay_(delay) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose a free port, which getsockname then writes into address.
    sockaddr_in address = test::LoopbackAddress(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("the delay proxy cannot listen");
    }
    port_ = ntohs(address.sin_port);
    // Started last, because the thread uses listener_ and because a throw with a running thread
    // member would terminate the program.
    acceptor_ = std::thread([this] { acceptConnections(); });
}

DelayProxy::~DelayProxy() {
    stopping_ = true;
    acceptor_.join();
    close(listener_);
    std::lock_guard<std::mutex> hold(lock_);
    connections_.clear();
}

void DelayProxy::acceptConnections() {
    while (!stopping_) {
        pollfd entry{listener_, POLLIN, 0};
        // The 50 ms timeout lets the loop notice stopping_ when no client comes.
        if (poll(&entry, 1, 50) <= 0) {
            continue;
        }
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target = test::LoopbackAddress(targetPort_);
        if (server < 0 ||
            connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
            close(client);
            if (server >= 0) {
                close(server);
            }
            continue;
        }
        NoDelay(client);
        NoDelay(server);
        std::lock_guard<std::mutex> hold(lock_);
        // Held by pointer because the running threads refer to the Connection, which must not move
        // when the vector grows. Finished connections stay here until the destructor clears them.
        connections_.push_back(std::make_unique<Connection>(client, server, delay_));
    }
}

}  // namespace gtrx::bench
