// Blocking socket calls that run the blocking hook while they wait.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/blocking_hook.h"
#include "platform/socket.h"
#include "tests/support/server_process.h"

namespace platform {
namespace {

// A connected pair: the test plays the peer on one end.
class BlockingSocketTest : public ::testing::Test {
  protected:
    // Port 0 lets the kernel pick a free port, and getsockname reads the chosen one back into
    // address for the connect. One thread can play both ends because the kernel completes the
    // connection into the listen queue before anyone accepts it.
    void SetUp() override {
        int listener = OpenStreamSocket();
        sockaddr_in address = gtrx::test::LoopbackAddress(0);
        socklen_t length = sizeof address;
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener, 1), 0);
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        client = OpenStreamSocket();
        ASSERT_TRUE(ConnectSocket(client, address));
        peer = AcceptOnSocket(listener, nullptr);
        ASSERT_GE(peer, 0);
        // The test's own end blocks plainly, so that a thread can use it.
        fcntl(peer, F_SETFL, fcntl(peer, F_GETFL) & ~O_NONBLOCK);
        // The accepted connection does not depend on the listener, which has no further use.
        close(listener);
    }
    void TearDown() override {
        // The hook outlives the test that set it, so it is removed here lest the next test's calls
        // run it.
        UnhookBlockingHook();
        close(client);
        close(peer);
    }

    // TearDown runs even when an ASSERT ends SetUp early; close(-1) then merely fails with EBADF.
    int client = -1;
    int peer = -1;
};

// A global, since the hooks are plain functions without a context argument; tests that count set
// it to 0 first.
int hookCalls = 0;
int CountingHook() {
    ++hookCalls;
    return 0;
}

int CancellingHook() {
    ++hookCalls;
    EXPECT_TRUE(CancelBlockingCall());  // a call waits
    return 0;
}

TEST_F(BlockingSocketTest, WaitsRunTheHookAndTimeOut) {
    hookCalls = 0;
    SetBlockingHook(CountingHook);
    EXPECT_EQ(WaitReadable(client, 100), WaitResult::kTimedOut);
    // More than one call shows that the hook runs repeatedly during the wait, not just once at its
    // start.
    EXPECT_GT(hookCalls, 1);
    EXPECT_FALSE(CancelBlockingCall());  // the call has ended

    ASSERT_EQ(send(peer, "abc", 3, 0), 3);
    EXPECT_EQ(WaitReadable(client, -1), WaitResult::kReady);
    char buffer[8];
    EXPECT_EQ(RecvOnSocket(client, buffer, sizeof buffer), 3);
    // Ends only the peer's sending side: the client reads an orderly end as 0, distinct from the
    // -1 of a failure.
    shutdown(peer, SHUT_WR);
    EXPECT_EQ(RecvOnSocket(client, buffer, sizeof buffer), 0);
}

TEST_F(BlockingSocketTest, CancelFromTheHookEndsTheCallAtOnce) {
    hookCalls = 0;
    SetBlockingHook(CancellingHook);
    char buffer[8];
    auto start = std::chrono::steady_clock::now();
    // The peer sends nothing, so only the hook's cancel can end this call.
    EXPECT_EQ(RecvOnSocket(client, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(CancelBlockingCall());  // nothing waits any more
}

TEST_F(BlockingSocketTest, SendsLargeBlocksWhole) {
    std::string data(4 << 20, 'x');  // more than the socket buffers hold
    // The peer must be drained while the send is under way: with 4194304 bytes to pass, a send on
    // the same thread would wait for room that nobody makes.
    std::thread reader([&] {
        std::vector<char> buffer(65536);
        size_t total = 0;
        while (total < data.size()) {
            ssize_t count = recv(peer, buffer.data(), buffer.size(), 0);
            if (count <= 0) {
                break;
            }
            total += count;
        }
        EXPECT_EQ(total, data.size());
    });
    EXPECT_EQ(SendOnSocket(client, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    reader.join();
}

TEST_F(BlockingSocketTest, ConnectToAClosedPortFails) {
    int unused = OpenStreamSocket();
    sockaddr_in address = gtrx::test::LoopbackAddress(0);
    socklen_t length = sizeof address;
    // Bound but never listening, then closed: this yields a loopback port number where a connect
    // is refused.
    bind(unused, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(unused, reinterpret_cast<sockaddr*>(&address), &length);
    close(unused);
    int socket = OpenStreamSocket();
    EXPECT_FALSE(ConnectSocket(socket, address));
    EXPECT_EQ(errno, ECONNREFUSED);
    close(socket);
}

TEST(SocketsVersionTest, ReportsVersion22) {
    SocketsVersion version = StartupSockets();
    EXPECT_EQ(version.major, 2);
    EXPECT_EQ(version.minor, 2);
    CleanupSockets();
}

}  // namespace
}  // namespace platform
