/*
 * Sets up the surroundings in which the library's tests run and implements the fixture they share.
 * A global environment first gives the process its own TMPDIR and time zone; servers and their
 * root directory are function-local statics, made on first use. The directory and hook helpers tie
 * a file system condition or a blocking hook to the life of an object. TrovelTest resets the one
 * shared library before each test and clears its windows and files afterwards.
 */
#include "tests/netlib/trovel_test.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <utility>

#include "platform/blocking_hook.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

// Runs before any test, and so before any server or temporary file exists.
class ProcessEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        std::string pattern = "/tmp/gtrx-netlib-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        tempDir_ = pattern;
        setenv("TMPDIR", tempDir_.c_str(), 1);
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override { std::filesystem::remove_all(tempDir_); }

  private:
    std::string tempDir_;
};

// Registered during static initialization, ahead of the test run; googletest owns the object and
// deletes it.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new ProcessEnvironment);

// A server takes a path from here while it is being constructed, so this static is complete first
// and is destroyed after the servers.
TempDir& Root() {
    static TempDir root;
    return root;
}

}  // namespace

std::string NginxRoot() {
    return Root().path();
}

const NginxServer& Nginx() {
    static NginxServer server(NginxRoot(), "location = /old.html { return 302 /a.html; }");
    return server;
}

const std::string& ScriptServer() {
    static int port = FreeLoopbackPort();
    static ServerProcess server(
        {"/usr/bin/python3", GTRX_SOURCE_DIR "/tests/servers/http_script_server.py",
         std::to_string(port)},
        Root().file("script-server.log"));
    // The initializer of base runs once, so later calls return the URL without starting the server
    // again.
    static std::string base = [] {
        server.startAndWait(port);
        return "http://127.0.0.1:" + std::to_string(port);
    }();
    return base;
}

const std::string& RefusingServer() {
    static std::string base = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort());
    return base;
}

std::string CrLf(const std::string& text) {
    std::string result;
    for (char c : text) {
        // "a\nb" becomes "a\r\nb"; a carriage return already in the text is kept and gets a second
        // one beside it.
        if (c == '\n') {
            result += '\r';
        }
        result += c;
    }
    return result;
}

OtherFileSystemDir::OtherFileSystemDir() {
    std::string pattern = "/dev/shm/gtrx-netlib-XXXXXX";
    struct stat here, there;
    if (!mkdtemp(pattern.data())) {
        return;
    }
    // Differing st_dev values prove that the two directories are on separate file systems.
    // Otherwise the new directory is removed at once and path_ stays empty.
    if (stat(getenv("TMPDIR"), &here) == 0 && stat(pattern.c_str(), &there) == 0 &&
        here.st_dev != there.st_dev) {
        path_ = pattern;
    } else {
        rmdir(pattern.c_str());
    }
}

OtherFileSystemDir::~OtherFileSystemDir() {
    if (!path_.empty()) {
        std::filesystem::remove_all(path_);
    }
}

ClosedDir::ClosedDir() {
    std::string pattern = std::string(getenv("TMPDIR")) + "/closed-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        return;
    }
    path_ = pattern;
    // The file has to exist before the mode changes, since 0555 forbids adding entries to the
    // directory.
    WriteFile(path_ + "/target", "");
    chmod(path_.c_str(), 0555);
    // Root passes this check in spite of the mode, and target_ then stays empty.
    if (access(path_.c_str(), W_OK) != 0) {
        target_ = path_ + "/target";
    }
}

ClosedDir::~ClosedDir() {
    if (!path_.empty()) {
        // Deleting the file inside needs write permission on the directory, so that comes back
        // first.
        chmod(path_.c_str(), 0755);
        std::filesystem::remove_all(path_);
    }
}

namespace {
// The hook is a plain function without arguments and finds its object through this pointer, so one
// AbortFromHook may live at a time.
AbortFromHook* activeAbort = nullptr;
}  // namespace

AbortFromHook::AbortFromHook(const TrovelLibrary& trovel, std::function<bool()> ready)
    : trovel_(trovel), ready_(std::move(ready)) {
    activeAbort = this;
    platform::SetBlockingHook(Hook);
}

AbortFromHook::~AbortFromHook() {
    platform::UnhookBlockingHook();
    activeAbort = nullptr;
}

int AbortFromHook::Hook() {
    // result_ doubles as the flag for "not yet called": once Abort has returned something other
    // than -1, ready_ is no longer asked.
    if (activeAbort && activeAbort->result_ == -1 && activeAbort->ready_()) {
        activeAbort->result_ = activeAbort->trovel_.Abort();
    }
    return 0;
}

void TrovelTest::SetUp() {
    // Starting anew closes the connections that an earlier test left open.
    trovel.ShutdownTrovel();
    ASSERT_EQ(trovel.StartupTrovel(), 1);
    // The library is loaded once per process, so settings from an earlier test would otherwise
    // carry over.
    trovel.SetProgressMeterHwnd(0);
    trovel.TraceToWindow(0, 0);
    trovel.TraceDetails(0);
    trovel.TraceSocket(0);
    trovel.TraceNetTransactions(0);
    trovel.SetRequestHeaders("");
    trovel.SetFollowRedirections(1);
}

void TrovelTest::TearDown() {
    platform::UnhookBlockingHook();
    trovel.SetProgressMeterHwnd(0);
    trovel.TraceToWindow(0, 0);
    // Files left here would be counted by the next test that calls TrbFiles.
    for (const std::string& file : TrbFiles()) {
        std::filesystem::remove(file);
    }
}

std::vector<std::string> TrovelTest::TrbFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(getenv("TMPDIR"))) {
        if (entry.path().filename().string().starts_with("trb")) {
            files.push_back(entry.path().string());
        }
    }
    return files;
}

int TrovelTest::FetchWithTimeLimit(const std::string& url, uint32_t timeoutMs,
                                   std::vector<uintptr_t>* errors) {
    TrovelSession* session = trovel.TrovelOpenSession();
    RecordingWindow window;
    trovel.TrovelSetSessionProgressWindow(session, window.handle());
    TrovelRequest request{};
    request.url = url.c_str();
    request.transferTimeoutMs = timeoutMs;
    TrovelResponse response{};
    int result = trovel.TrovelSessionFetch(session, &request, &record, &response);
    // The session is closed while window still exists, so it does not outlive the handle it was
    // given.
    trovel.TrovelCloseSession(session);
    *errors = window.errorIds();
    return result;
}

std::string TrovelTest::Result() const {
    return ReadFile(record.resultFile);
}

}  // namespace gtrx::test
