/*
 * Listens on a free loopback port, accepts connections and reads what they send without writing
 * anything back. Accepted sockets stay in connections_ until the destructor, because closing one
 * earlier would show the client an end of stream instead of silence.
 */
#include "tests/support/mute_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/server_process.h"

namespace gtrx::test {

MutePeer::MutePeer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = LoopbackAddress(0);
    socklen_t size = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    // The bind asked for port 0; getsockname has since put the port the kernel chose into address,
    // in network byte order.
    port_ = ntohs(address.sin_port);
}

MutePeer::~MutePeer() {
    for (int connection : connections_) {
        close(connection);
    }
    close(listener_);
}

std::string MutePeer::nextRequest(int timeoutMs) {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, timeoutMs) != 1) {
        return "";
    }
    int connection = accept(listener_, nullptr, nullptr);
    connections_.push_back(connection);
    std::string request;
    char buffer[1024];
    pollfd reading{connection, POLLIN, 0};
    // timeoutMs bounds each wait for data, not the whole call. The blank line may be split between
    // two reads, so all of request is searched.
    while (request.find("\r\n\r\n") == std::string::npos && poll(&reading, 1, timeoutMs) == 1) {
        ssize_t got = read(connection, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        request.append(buffer, static_cast<size_t>(got));
    }
    return request;
}

}  // namespace gtrx::test
