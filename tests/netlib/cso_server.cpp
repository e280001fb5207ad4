/*
 * Starts the scripted CSO server once per process, on a free loopback port, and hands out its base
 * URL; later calls return the same string without starting anything.
 */
#include "tests/netlib/cso_server.h"

#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {

const std::string& CsoScript() {
    static int port = FreeLoopbackPort();
    static TempDir logs;
    static ServerProcess server(
        {"/usr/bin/python3", GTRX_SOURCE_DIR "/tests/servers/cso_script_server.py",
         std::to_string(port)},
        logs.file("cso-script.log"));
    static std::string base = [] {
        server.startAndWait(port);
        return "gopher://127.0.0.1:" + std::to_string(port);
    }();
    return base;
}

}  // namespace gtrx::test
