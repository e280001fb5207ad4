#pragma once

#include <memory>
#include <string>

#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"

namespace gtrx::test {

// nginx serving documentRoot on 127.0.0.1 at a free port, for the life of the
// object. Its access log (accessLogPath()) has one line per request:
// "<msec> <method> <uri> <status> <bytes> <connection> <request> <reused>",
// msec being the request's end time in seconds with milliseconds, connection
// the serial number of the connection that carried it, request its number on
// that connection, reused "r" for https over a resumed TLS session ("." when
// not, "" for http). extraServerConfig is pasted into the server
// block (locations, redirects, types). With a certificate it speaks https
// only, presenting that certificate.
class NginxServer {
  public:
    explicit NginxServer(const std::string& documentRoot, const std::string& extraServerConfig = "",
                         const ServerCertificate* certificate = nullptr);

    int port() const { return port_; }
    // "http://127.0.0.1:<port>", or "https://127.0.0.1:<port>"
    std::string baseUrl() const;
    std::string accessLogPath() const;
    // The access log once it holds lines lines (nginx writes a request's line
    // after its answer has gone), or as it is after five seconds.
    std::string awaitAccessLog(size_t lines) const;

  private:
    TempDir prefix_;
    int port_;
    bool secure_;
    std::unique_ptr<ServerProcess> process_;
};

}  // namespace gtrx::test
