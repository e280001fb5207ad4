/*
 * Runs the Python FTP servers of the tests on free loopback ports and turns the library's trace
 * messages into lists of commands. The two shared servers start on the first call of their
 * function and later calls return the same address; StartFtpServer starts a new one at each call.
 * Logs and the shared root lie in one temporary directory, which is created before the list of
 * servers and so outlives them at exit. CommandTrace queues trace lines in its window, lines()
 * takes them out, and SentCommands picks the commands from them.
 */
#include "tests/netlib/ftp_servers.h"

#include <filesystem>
#include <memory>

#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

TempDir& ServersDir() {
    static TempDir dir;
    return dir;
}

std::string EveryByte() {
    std::string bytes;
    // Four rounds of the 256 byte values, with NUL, CR and LF among them. The line added after
    // them holds a lone dot, which ends the data in some text protocols but is content here.
    for (int i = 0; i < 1024; ++i) {
        bytes += static_cast<char>(i % 256);
    }
    return bytes + "\r\n.\r\n";
}

void FillFtpRoot(const std::string& root) {
    std::filesystem::create_directories(root + "/pub/sub");
    WriteFile(root + "/readme.txt", "read me\n");
    WriteFile(root + "/small.txt", std::string(999, 's'));
    WriteFile(root + "/big.bin", "");
    // The file has to exist before it can be resized; growing it fills it with zero bytes.
    std::filesystem::resize_file(root + "/big.bin", 1234567);
    WriteFile(root + "/pub/a.bin", EveryByte());
    WriteFile(root + "/pub/b.txt", "bee\r\n");
    WriteFile(root + "/pub/sub/deep.txt", "deep\n");
}

std::string StartPythonServer(const char* script, std::vector<std::string> arguments,
                              const std::string& log) {
    std::string logPath = ServersDir().file(log);
    int port = FreeLoopbackPort();
    // The script gets its port as first argument and the caller's arguments after it.
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     std::string(GTRX_SOURCE_DIR "/tests/servers/") + script,
                                     std::to_string(port)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The static list keeps the processes running after this function returns and ends them when
    // the program exits.
    static std::vector<std::unique_ptr<ServerProcess>> servers;
    servers.push_back(std::make_unique<ServerProcess>(argv, logPath));
    servers.back()->startAndWait(port);
    return "ftp://127.0.0.1:" + std::to_string(port);
}

}  // namespace

std::string StartFtpServer(const std::string& root) {
    // The counter gives each server its own log, starting with ftp-server-1.log.
    static int started = 0;
    return StartPythonServer("ftp_server.py", {root},
                             "ftp-server-" + std::to_string(++started) + ".log");
}

std::string FtpRoot() {
    return ServersDir().file("ftp-root");
}

const std::string& FtpServer() {
    static std::string base = [] {
        // The files are in place before the server that offers them starts.
        FillFtpRoot(FtpRoot());
        return StartFtpServer(FtpRoot());
    }();
    return base;
}

const std::string& FtpScriptServer() {
    static std::string base = StartPythonServer("ftp_script_server.py", {}, "ftp-script.log");
    return base;
}

CommandTrace::CommandTrace(const TrovelLibrary& trovel) : trovel_(trovel) {
    // The window is set before tracing is turned on, so that the first line has a destination; the
    // destructor undoes the two in reverse.
    trovel_.TraceToWindow(1, window_.handle());
    trovel_.TraceNetTransactions(1);
}

CommandTrace::~CommandTrace() {
    trovel_.TraceNetTransactions(0);
    trovel_.TraceToWindow(0, 0);
    platform::WindowMessage message;
    // Takes out the messages still queued, because window_ is destroyed right after this body.
    while (platform::PeekWindowMessage(window_.handle(), &message)) {
    }
}

std::vector<std::string> CommandTrace::lines() {
    const std::string prefix = "Trovel.dll --> ";
    std::vector<std::string> lines;
    platform::WindowMessage message;
    while (platform::PeekWindowMessage(window_.handle(), &message)) {
        std::string line = reinterpret_cast<const char*>(message.lParam);
        // A line without the prefix is kept whole. With it, "Trovel.dll --> Send: QUIT" becomes
        // "Send: QUIT", the form SentCommands looks for.
        lines.push_back(line.substr(line.starts_with(prefix) ? prefix.size() : 0));
    }
    return lines;
}

std::vector<std::string> SentCommands(const std::vector<std::string>& traceLines) {
    std::vector<std::string> commands;
    for (const std::string& line : traceLines) {
        if (line.starts_with("Send: ")) {
            // The traced line feed has become a blank.
            std::string command = line.substr(6);
            // Blanks at the end of the command itself are lost too.
            while (!command.empty() && (command.back() == ' ' || command.back() == '\r')) {
                command.pop_back();
            }
            commands.push_back(command);
        }
    }
    return commands;
}

}  // namespace gtrx::test
