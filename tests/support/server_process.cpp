/*
 * Picks loopback ports, starts servers as child processes and stops them again. startAndWait
 * forks, executes the command and polls the port until it accepts; stop ends the child and reaps
 * it. pid_ ties these together: it is positive while there is a child to signal or reap, and -1
 * otherwise, which makes stop harmless to repeat.
 */
#include "tests/support/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace gtrx::test {
sockaddr_in LoopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free loopback port");
    }
    // Closing releases the port so that the server under test can bind it.
    close(fd);
    return ntohs(address.sin_port);
}

bool WaitForPort(int port, double timeoutSeconds) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // Each attempt takes a new socket, since one whose connect failed cannot be relied on for
        // another try.
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = LoopbackAddress(port);
        bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (accepted) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

ServerProcess::ServerProcess(const std::vector<std::string>& argv, const std::string& logPath,
                             const std::vector<std::string>& extraEnv)
    : argv_(argv), logPath_(logPath), extraEnv_(extraEnv) {}

ServerProcess::~ServerProcess() {
    stop();
}

void ServerProcess::startAndWait(int port) {
    // The pointers refer to the strings in argv_ and extraEnv_. Both arrays are built before the
    // fork, so the child need not allocate memory before exec.
    std::vector<char*> args;
    for (auto& arg : argv_) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        env.push_back(*e);
    }
    for (auto& e : extraEnv_) {
        env.push_back(e.data());
    }
    env.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // The child leads a new process group whose id is its own pid, which lets stop reach the
        // server's own children too.
        setpgid(0, 0);
        int log = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        execvpe(args[0], args.data(), env.data());
        // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // The port may be answered by some other process while this child has already exited, so the
    // child is checked as well.
    if (!WaitForPort(port) || !running()) {
        std::string log;
        try {
            log = ReadFile(logPath_);
        } catch (const std::exception&) {
        }
        stop();
        throw std::runtime_error("server " + argv_[0] + " did not start on port " +
                                 std::to_string(port) + ":\n" + log);
    }
}

bool ServerProcess::running() {
    // waitpid gives 0 while the child runs. Any other result means it is reaped or gone, and its
    // pid must not be signalled again because the system may reuse it.
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) != 0) {
        pid_ = -1;
    }
    return pid_ > 0;
}

void ServerProcess::stop() {
    if (pid_ <= 0) {
        return;
    }
    // A negative pid addresses the whole group; the second call reaches the child even if it has
    // not yet made its group.
    kill(-pid_, SIGTERM);
    kill(pid_, SIGTERM);
    // 100 rounds of 20 ms give the server about two seconds to end by itself.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) != 0) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::unique_ptr<ServerProcess> StartHttpScriptServer(int port, const std::string& logDir) {
    auto server = std::make_unique<ServerProcess>(
        std::vector<std::string>{"/usr/bin/python3",
                                 GTRX_SOURCE_DIR "/tests/servers/http_script_server.py",
                                 std::to_string(port)},
        logDir + "/server-" + std::to_string(port) + ".log");
    server->startAndWait(port);
    return server;
}

}  // namespace gtrx::test
