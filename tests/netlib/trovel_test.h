// Fixture for tests that drive libtrovel32.so through its exports against
// servers on 127.0.0.1.
//
// The process runs with TZ=UTC and a private TMPDIR, so that dates compare
// with file times and the library's "trb" files can be counted. The servers
// start on first use and live until the process ends.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/netlib/trovel_library.h"
#include "tests/support/nginx_server.h"

namespace gtrx::test {

// nginx serving NginxRoot(), where /old.html answers 302 to /a.html.
const NginxServer& Nginx();
std::string NginxRoot();
// Base URL "http://127.0.0.1:<port>" of tests/servers/http_script_server.py.
const std::string& ScriptServer();
// A loopback URL base where nothing listens.
const std::string& RefusingServer();

class TrovelTest : public ::testing::Test {
  protected:
    // Starts the library with no progress window, no tracing and no hook.
    void SetUp() override;
    void TearDown() override;

    const TrovelLibrary& trovel = Trovel();
    FetchRecord record{};

    // The library's temporary files now in TMPDIR.
    static std::vector<std::string> TrbFiles();
    // record.resultFile's contents.
    std::string Result() const;
};

}  // namespace gtrx::test
