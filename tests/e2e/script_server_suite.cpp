/*
 * Starts one server for the whole suite and builds the URLs that reach it; the server is deleted
 * before the directory whose path it was given.
 */
#include "tests/e2e/script_server_suite.h"

namespace gtrx::test {

void ScriptServerSuite::SetUpTestSuite() {
    serverDir_ = new TempDir;
    port_ = FreeLoopbackPort();
    server_ = StartHttpScriptServer(port_, serverDir_->path()).release();
}

void ScriptServerSuite::TearDownTestSuite() {
    delete server_;
    delete serverDir_;
    server_ = nullptr;
    serverDir_ = nullptr;
}

std::string ScriptServerSuite::url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace gtrx::test
