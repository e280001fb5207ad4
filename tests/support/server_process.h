#pragma once

#include <netinet/in.h>

#include <memory>
#include <string>
#include <vector>

namespace gtrx::test {

// The address 127.0.0.1:port (port 0: any free port, for bind).
sockaddr_in LoopbackAddress(int port);

// A port on 127.0.0.1 that nothing listened on a moment ago.
int FreeLoopbackPort();

// True once something accepts connections on 127.0.0.1:port, false after
// timeoutSeconds.
bool WaitForPort(int port, double timeoutSeconds = 15);

// A server started for a test: the child runs argv (argv[0] looked up on PATH)
// with extraEnv ("NAME=value") added to the environment and stdout/stderr
// going to logPath. The destructor sends SIGTERM, then SIGKILL after two
// seconds, and reaps the child (and its process group).
class ServerProcess {
  public:
    ServerProcess(const std::vector<std::string>& argv, const std::string& logPath,
                  const std::vector<std::string>& extraEnv = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the server and waits for it to accept on port; throws
    // std::runtime_error with the server's log when it does not.
    void startAndWait(int port);
    bool running();
    void stop();

  private:
    std::vector<std::string> argv_;
    std::string logPath_;
    std::vector<std::string> extraEnv_;
    int pid_ = -1;
};

// The project's scripted HTTP server (tests/servers/http_script_server.py)
// on 127.0.0.1:port, its log in logDir; accepting once this returns.
std::unique_ptr<ServerProcess> StartHttpScriptServer(int port, const std::string& logDir);

}  // namespace gtrx::test
