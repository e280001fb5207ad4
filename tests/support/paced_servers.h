// Several HTTP servers of tests/servers/paced_servers.py on 127.0.0.1, each
// recording when every request arrived and when its answer was complete.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {

// One request as the servers logged it, once answered.
struct PacedRequest {
    int port = 0;
    double arrival = 0;  // seconds since the epoch
    double end = 0;
    std::string path;
};

// count servers, each answering delay seconds after a request arrived, for
// the life of the object; the paths they serve are in the script.
class PacedServers {
  public:
    PacedServers(int count, double delay);

    int port(int server) const { return ports_[server]; }
    // "http://127.0.0.1:<port of server>" + path
    std::string url(int server, const std::string& path) const;
    // The requests answered so far, by port, each port's in the order they
    // arrived.
    std::map<int, std::vector<PacedRequest>> requests() const;

  private:
    TempDir dir_;
    std::vector<int> ports_;
    std::unique_ptr<ServerProcess> process_;
};

}  // namespace gtrx::test
