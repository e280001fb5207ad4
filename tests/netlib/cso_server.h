// The project's CSO phone-book server (tests/servers/cso_script_server.py).
#pragma once

#include <string>

namespace gtrx::test {

// Base URL "gopher://127.0.0.1:<port>" of the server, started on first use
// and running until the process ends; a lookup's URL is the base followed
// by "/2".
const std::string& CsoScript();

}  // namespace gtrx::test
