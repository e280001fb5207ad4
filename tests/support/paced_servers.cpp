/*
 * Runs one Python process that serves several loopback ports and reads back the request log it
 * writes. The ports are picked first and passed on the command line, and their order in ports_
 * gives each server its index.
 */
#include "tests/support/paced_servers.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace gtrx::test {

PacedServers::PacedServers(int count, double delay) {
    for (int i = 0; i < count; ++i) {
        ports_.push_back(FreeLoopbackPort());
    }
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     GTRX_SOURCE_DIR "/tests/servers/paced_servers.py",
                                     dir_.file("requests.log"), std::to_string(delay)};
    for (int port : ports_) {
        argv.push_back(std::to_string(port));
    }
    process_ = std::make_unique<ServerProcess>(argv, dir_.file("server.log"));
    // Reads the first port, so count must be at least 1. One open port says nothing about the
    // others, hence the separate waits below.
    process_->startAndWait(ports_.front());
    for (int port : ports_) {
        WaitForPort(port);
    }
}

std::string PacedServers::url(int server, const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(ports_[server]) + path;
}

std::map<int, std::vector<PacedRequest>> PacedServers::requests() const {
    std::map<int, std::vector<PacedRequest>> byPort;
    // Without this check ReadFile would throw when no log has been written yet; that case means no
    // requests.
    if (!std::filesystem::exists(dir_.file("requests.log"))) {
        return byPort;
    }
    std::istringstream lines(ReadFile(dir_.file("requests.log")));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        PacedRequest request;
        fields >> request.port >> request.arrival >> request.end >> request.path;
        byPort[request.port].push_back(request);
    }
    // Requests are logged when answered, so overlapping ones may stand in the log out of arrival
    // order.
    for (auto& [port, list] : byPort) {
        std::sort(list.begin(), list.end(), [](const PacedRequest& a, const PacedRequest& b) {
            return a.arrival < b.arrival;
        });
    }
    return byPort;
}

}  // namespace gtrx::test
