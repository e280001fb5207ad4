// The FTP servers of the FTP and mail tests, started on first use and
// stopped when the process ends, and a record of the commands the library
// sends.
#pragma once

#include <string>
#include <vector>

#include "tests/netlib/trovel_library.h"

namespace gtrx::test {

// pyftpdlib (tests/servers/ftp_server.py) serving FtpRoot() to anonymous
// users: readme.txt, small.txt (999 bytes), big.bin (1234567 bytes),
// pub/a.bin (every byte value), pub/b.txt, pub/sub/deep.txt.
// "ftp://127.0.0.1:<port>".
const std::string& FtpServer();
std::string FtpRoot();

// Another pyftpdlib serving root, for the life of the process.
// "ftp://127.0.0.1:<port>".
std::string StartFtpServer(const std::string& root);

// tests/servers/ftp_script_server.py; the login name picks its behaviour.
// "ftp://127.0.0.1:<port>".
const std::string& FtpScriptServer();

// The command lines among trace lines (as CommandTrace::lines() gives them),
// without their line end.
std::vector<std::string> SentCommands(const std::vector<std::string>& traceLines);

// Turns on the library's trace of protocol lines into a window for the life
// of the object.
class CommandTrace {
  public:
    explicit CommandTrace(const TrovelLibrary& trovel);
    ~CommandTrace();
    CommandTrace(const CommandTrace&) = delete;
    CommandTrace& operator=(const CommandTrace&) = delete;

    // Every trace line since the last call, without the prefix.
    std::vector<std::string> lines();
    // The command lines sent since the last call, without their line end.
    std::vector<std::string> sent() { return SentCommands(lines()); }

  private:
    const TrovelLibrary& trovel_;
    RecordingWindow window_;
};

}  // namespace gtrx::test
