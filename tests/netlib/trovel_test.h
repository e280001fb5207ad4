// Fixture for tests that drive libtrovel32.so through its exports against
// servers on 127.0.0.1.
//
// The process runs with TZ=UTC and a private TMPDIR, so that dates compare
// with file times and the library's "trb" files can be counted. The servers
// start on first use and live until the process ends.
#pragma once

#include <gtest/gtest.h>

#include <functional>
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

// text with each line feed written as CR LF, as the library writes its pages.
std::string CrLf(const std::string& text);

// A fresh directory on another file system than TMPDIR's (below /dev/shm),
// removed with its contents at the end. path() is empty when there is none.
class OtherFileSystemDir {
  public:
    OtherFileSystemDir();
    ~OtherFileSystemDir();
    OtherFileSystemDir(const OtherFileSystemDir&) = delete;
    OtherFileSystemDir& operator=(const OtherFileSystemDir&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A fresh directory holding the empty file target(), which can be written,
// while no new file can be made beside it. target() is empty where the
// directory cannot be closed that way (for root).
class ClosedDir {
  public:
    ClosedDir();
    ~ClosedDir();
    ClosedDir(const ClosedDir&) = delete;
    ClosedDir& operator=(const ClosedDir&) = delete;

    const std::string& target() const { return target_; }

  private:
    std::string path_;
    std::string target_;
};

// While it lives, the blocking hook calls Abort once, as soon as ready()
// returns true, as the program's Cancel does from inside its message pump.
class AbortFromHook {
  public:
    AbortFromHook(const TrovelLibrary& trovel, std::function<bool()> ready);
    ~AbortFromHook();
    AbortFromHook(const AbortFromHook&) = delete;
    AbortFromHook& operator=(const AbortFromHook&) = delete;

    // Abort's result, or -1 while it has not been called.
    int result() const { return result_; }

  private:
    static int Hook();

    const TrovelLibrary& trovel_;
    std::function<bool()> ready_;
    int result_ = -1;
};

class TrovelTest : public ::testing::Test {
  protected:
    // Starts the library anew, without kept connections, with no progress
    // window, no tracing and no hook.
    void SetUp() override;
    void TearDown() override;

    const TrovelLibrary& trovel = Trovel();
    FetchRecord record{};

    // The library's temporary files now in TMPDIR.
    static std::vector<std::string> TrbFiles();
    // Fetches url into record (as the caller filled it) on a session of its
    // own whose transfer may take timeoutMs; the fetch's result, and the
    // error ids reported in *errors.
    int FetchWithTimeLimit(const std::string& url, uint32_t timeoutMs,
                           std::vector<uintptr_t>* errors);
    // record.resultFile's contents.
    std::string Result() const;
};

}  // namespace gtrx::test
