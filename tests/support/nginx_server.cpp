/*
 * Writes an nginx configuration into a temporary prefix directory, starts nginx on it as a child
 * process and gives tests its URL and access log. The constructor returns only once the port
 * accepts connections, and throws otherwise. process_ is declared after prefix_, so it is
 * destroyed first and nginx has stopped before its directory is removed.
 */
#include "tests/support/nginx_server.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace gtrx::test {

NginxServer::NginxServer(const std::string& documentRoot, const std::string& extraServerConfig,
                         const ServerCertificate* certificate)
    : port_(FreeLoopbackPort()), secure_(certificate != nullptr) {
    // nginx opens its logs at startup but does not create their directory, so it has to exist
    // beforehand.
    std::filesystem::create_directories(prefix_.file("logs"));
    // Workers of a root-started nginx drop to nobody, who cannot read test dirs.
    std::string user = geteuid() == 0 ? "user root;\n" : "";
    std::string listen =
        "    listen 127.0.0.1:" + std::to_string(port_) + (secure_ ? " ssl;\n" : ";\n");
    // These directives join the listen line inside the server block, so a null certificate leaves
    // a plain http server.
    if (certificate) {
        listen += "    ssl_certificate " + certificate->certificate + ";\n" +
                  "    ssl_certificate_key " + certificate->key + ";\n";
    }
    // The pid file, logs and temporary paths all lie under the prefix, so servers running side by
    // side share no files and nginx needs no write access to its system directories.
    WriteFile(prefix_.file("nginx.conf"),
              user +
                  "worker_processes 1;\n"
                  "error_log " +
                  prefix_.file("logs/error.log") +
                  " info;\n"
                  "pid " +
                  prefix_.file("nginx.pid") +
                  ";\n"
                  "events { worker_connections 256; }\n"
                  "http {\n"
                  "  include /etc/nginx/mime.types;\n"
                  "  default_type application/octet-stream;\n"
                  "  log_format timed '$msec $request_method $request_uri $status $body_bytes_sent "
                  "$connection $connection_requests $ssl_session_reused';\n"
                  "  access_log " +
                  accessLogPath() +
                  " timed;\n"
                  "  client_body_temp_path " +
                  prefix_.file("body") +
                  ";\n"
                  "  proxy_temp_path " +
                  prefix_.file("proxy") +
                  ";\n"
                  "  fastcgi_temp_path " +
                  prefix_.file("fastcgi") +
                  ";\n"
                  "  uwsgi_temp_path " +
                  prefix_.file("uwsgi") +
                  ";\n"
                  "  scgi_temp_path " +
                  prefix_.file("scgi") +
                  ";\n"
                  "  server {\n" +
                  listen +
                  "    server_name localhost;\n"
                  "    root " +
                  documentRoot + ";\n" + extraServerConfig +
                  "\n  }\n"
                  "}\n");
    // With the daemon off nginx stays the process that was forked. Otherwise that process would
    // exit after startup, and ServerProcess would take the server for dead and have no pid to
    // stop.
    process_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"/usr/sbin/nginx", "-p", prefix_.path(), "-c",
                                 prefix_.file("nginx.conf"), "-g", "daemon off;"},
        prefix_.file("logs/stdout.log"));
    process_->startAndWait(port_);
}

std::string NginxServer::baseUrl() const {
    return std::string(secure_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::string NginxServer::accessLogPath() const {
    return prefix_.file("logs/access.log");
}

std::string NginxServer::awaitAccessLog(size_t lines) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        std::string log = ReadFile(accessLogPath());
        // Counting newlines leaves out a line still being written. The deadline is checked after
        // the read, so even a timeout returns the latest contents.
        if (static_cast<size_t>(std::count(log.begin(), log.end(), '\n')) >= lines ||
            std::chrono::steady_clock::now() >= end) {
            return log;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace gtrx::test
