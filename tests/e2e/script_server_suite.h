// A test suite with the project's scripted HTTP server
// (tests/servers/http_script_server.py) on 127.0.0.1, started once for all
// its tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {

class ScriptServerSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // The server's URL of path ("/status/404").
    static std::string url(const std::string& path);
    static int port() { return port_; }

  private:
    static inline TempDir* serverDir_ = nullptr;
    static inline ServerProcess* server_ = nullptr;
    static inline int port_ = 0;
};

}  // namespace gtrx::test
