#include "platform/help_conversation.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

constexpr char kService[] = "Varox HELP";
constexpr int kTimeoutMs = 5000;

// A service on its own thread, as the viewer runs one in its event loop:
// topic "System" and "/open/infobase" are accepted; commands starting with
// "[Good" succeed; "[Close]" disconnects its topic.
class ServiceThread : public HelpService::Handler {
  public:
    ServiceThread() : service_(*this, [this](int fd, bool watch) { Watch(fd, watch); }) {}
    ~ServiceThread() override { Stop(); }

    // The service starts on the calling thread, before the loop exists. A client may therefore
    // connect as soon as this returns, and the first descriptors enter watched_ while no other
    // thread can read it.
    bool Start() {
        std::string error;
        if (!service_.start(kService, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        if (pipe(wake_) != 0) {
            return false;
        }
        thread_ = std::thread([this] { Loop(); });
        return true;
    }

    // Runs work on the service's thread and waits for it.
    void OnServiceThread(std::function<void(HelpService&)> work) {
        {
            // The slot holds one piece of work; it is emptied only after the work has run, and
            // that is what the loop below waits for. Calling this from the service's own thread
            // would wait forever, as nobody would be left to run the work.
            std::lock_guard<std::mutex> lock(mutex_);
            work_ = std::move(work);
        }
        char c = 'w';
        ASSERT_EQ(write(wake_[1], &c, 1), 1);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!work_) {
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The service is stopped on its own thread, where its descriptors are used, and stopping_ then
    // ends the loop after that round. The pipe is closed only after the join, as the loop polls it
    // until then. A second call finds no joinable thread and does nothing, so the destructor may
    // follow an explicit Stop.
    void Stop() {
        if (thread_.joinable()) {
            OnServiceThread([this](HelpService& service) {
                service.stop();
                stopping_ = true;
            });
            thread_.join();
            close(wake_[0]);
            close(wake_[1]);
        }
    }

    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }

    bool acceptTopic(std::string_view topic) override {
        return topic == "System" || topic == "/open/infobase";
    }
    // Called on the service's thread. The mutex is not recursive and is held across
    // disconnectTopic, so this relies on that call not entering disconnected before it returns.
    bool execute(HelpService::ConversationId, std::string_view topic,
                 std::string_view command) override {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(std::string(topic) + ": " + std::string(command));
        if (command == "[Close]") {
            service_.disconnectTopic(topic);
            return true;
        }
        return command.starts_with("[Good");
    }
    void disconnected(HelpService::ConversationId, std::string_view topic) override {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(std::string(topic) + " disconnected");
    }

  private:
    // Takes no lock: once the loop runs, changes to the set come from the service's thread alone.
    void Watch(int fd, bool watch) {
        if (watch) {
            watched_.insert(fd);
        } else {
            watched_.erase(fd);
        }
    }

    void Loop() {
        while (!stopping_) {
            // Rebuilt each round, because handling a descriptor or running work may change what is
            // watched. Entry 0 is the wake pipe, so the sockets start at index 1.
            std::vector<pollfd> fds{{wake_[0], POLLIN, 0}};
            for (int fd : watched_) {
                fds.push_back({fd, POLLIN, 0});
            }
            poll(fds.data(), fds.size(), -1);
            if (fds[0].revents) {
                char c;
                (void)!read(wake_[0], &c, 1);
                std::function<void(HelpService&)> work;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    // Copied, not moved out: the filled slot tells the waiting thread that the
                    // work is still going on.
                    work = work_;
                }
                // Runs without the lock, since stopping the service may call back into
                // disconnected, which takes it.
                work(service_);
                std::lock_guard<std::mutex> lock(mutex_);
                work_ = nullptr;
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                // An earlier entry of the same round may have closed this descriptor, so it is
                // handled only if it is still watched.
                if (fds[i].revents && watched_.count(fds[i].fd)) {
                    service_.handleReadable(fds[i].fd);
                }
            }
        }
    }

    HelpService service_;
    std::set<int> watched_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::function<void(HelpService&)> work_;
    std::vector<std::string> log_;
    std::atomic<bool> stopping_ = false;
};

// Waits up to timeoutMs for done().
bool Within(int timeoutMs, const std::function<bool()>& done) {
    // Sleeps in steps of 10 ms, so 5000 allows up to 500 of them, and asks once more at the end. A
    // timeout of 0 or less still asks once.
    for (int waited = 0; waited < timeoutMs && !done(); waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// notice() does not wait; the server's close may still be on its way.
HelpConversation::Notice NoticeWithin(HelpConversation& conversation, int timeoutMs) {
    Within(timeoutMs, [&] { return conversation.notice() != HelpConversation::Notice::None; });
    return conversation.notice();
}

class HelpConversationTest : public ::testing::Test {
  protected:
    // Gives each test a directory of its own, so that a service left by one test, or a real one on
    // the machine, cannot answer another.
    HelpConversationTest() { setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); }
    ~HelpConversationTest() override { unsetenv("XDG_RUNTIME_DIR"); }

    gtrx::test::TempDir runtime;
};

TEST_F(HelpConversationTest, AnswersEachCommandOnItsTopic) {
    ServiceThread server;
    ASSERT_TRUE(server.Start());
    auto system = HelpConversation::Connect(kService, "System", kTimeoutMs);
    auto infobase = HelpConversation::Connect(kService, "/open/infobase", kTimeoutMs);
    ASSERT_NE(system, nullptr);
    ASSERT_NE(infobase, nullptr);
    // A topic the handler does not accept yields no conversation at all.
    EXPECT_EQ(HelpConversation::Connect(kService, "/not/open", kTimeoutMs), nullptr);

    EXPECT_TRUE(system->execute("[Good(\"x\",2)]", kTimeoutMs));
    EXPECT_FALSE(infobase->execute("[Rejected]", kTimeoutMs));
    EXPECT_TRUE(infobase->execute("[Good]", kTimeoutMs));
    // One character over the limit fails on the client's side: the command is absent from the log
    // below, and the conversation stays usable.
    EXPECT_FALSE(infobase->execute(std::string(kMaxHelpText + 1, 'x'), kTimeoutMs));
    EXPECT_EQ(infobase->notice(), HelpConversation::Notice::None);
    EXPECT_EQ(server.Log(),
              (std::vector<std::string>{"System: [Good(\"x\",2)]", "/open/infobase: [Rejected]",
                                        "/open/infobase: [Good]"}));
}

TEST_F(HelpConversationTest, TellsEachSideWhenTheOtherEnds) {
    ServiceThread server;
    ASSERT_TRUE(server.Start());
    auto system = HelpConversation::Connect(kService, "System", kTimeoutMs);
    auto infobase = HelpConversation::Connect(kService, "/open/infobase", kTimeoutMs);
    ASSERT_NE(infobase, nullptr);

    // The command that closes a topic is answered, then its conversation ends.
    EXPECT_TRUE(infobase->execute("[Close]", kTimeoutMs));
    // The answer to [Close] arrives first and the end of the conversation later, so the notice has
    // to be waited for.
    EXPECT_EQ(NoticeWithin(*infobase, kTimeoutMs), HelpConversation::Notice::Disconnected);
    EXPECT_FALSE(infobase->execute("[Good]", kTimeoutMs));

    // Dropping the client ends its conversation. The service notices this on its own thread, hence
    // the wait for the log entry below.
    system.reset();
    auto again = HelpConversation::Connect(kService, "System", kTimeoutMs);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(Within(kTimeoutMs, [&] { return server.Log().back() == "System disconnected"; }));

    server.Stop();
    // A service that stops in order is told apart from one that vanishes or closes a topic:
    // Unregistered here, Disconnected above.
    EXPECT_EQ(NoticeWithin(*again, kTimeoutMs), HelpConversation::Notice::Unregistered);
    EXPECT_FALSE(again->execute("[Good]", kTimeoutMs));
    EXPECT_EQ(HelpConversation::Connect(kService, "System", kTimeoutMs), nullptr);
}

// The service lives in a child process so that it can be killed without any of its cleanup
// running. The child writes to the pipe once its service has started, and the parent connects only
// after reading that byte.
TEST_F(HelpConversationTest, AServerThatDiesIsADisconnect) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        // Serves one conversation, answers nothing, and dies without
        // unregistering.
        ServiceThread server;
        server.Start();
        char c = 'r';
        (void)!write(ready[1], &c, 1);
        sleep(30);
        // Leaves without running destructors or the rest of the tests in the child.
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    auto system = HelpConversation::Connect(kService, "System", kTimeoutMs);
    ASSERT_NE(system, nullptr);
    kill(child, SIGKILL);
    // Waits until the child is really gone, so that the command below meets a closed connection
    // and not a service still dying.
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(system->execute("[Good]", kTimeoutMs));
    EXPECT_EQ(system->notice(), HelpConversation::Notice::Disconnected);

    // Its socket is left behind; the next server takes it over.
    ServiceThread next;
    // A socket file from a dead service must not count as a running one, or the service could not
    // start again until someone removed the file.
    ASSERT_TRUE(next.Start());
    EXPECT_NE(HelpConversation::Connect(kService, "System", kTimeoutMs), nullptr);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(HelpConversationTest, OneServerPerService) {
    ServiceThread first;
    ASSERT_TRUE(first.Start());
    // Never gets as far as watching a descriptor that matters here, so its watch function is
    // empty. The start fails because the first one still answers on the same socket.
    HelpService second(first, [](int, bool) {});
    std::string error;
    EXPECT_FALSE(second.start(kService, error));
    EXPECT_EQ(error, "\"Varox HELP\" is served by another program already");
}

TEST_F(HelpConversationTest, EndsAConversationThatBreaksTheRules) {
    ServiceThread server;
    ASSERT_TRUE(server.Start());
    // A frame is one letter, a length in four bytes with the highest first, and the text.
    // "\0\0\x10\x01" is 4097, one more than 4096. The sizes are given explicitly because the zero
    // bytes would end a C string.
    const std::string frames[] = {
        std::string("E\0\0\0\1x", 6),                              // a command before the topic
        std::string("C\0\0\x10\x01", 5) + std::string(4097, 'x'),  // a topic too long
    };
    for (const std::string& frame : frames) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = HelpServiceSocketPath(kService);
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // MSG_NOSIGNAL matters: the service may close while the long frame is being sent, and
        // SIGPIPE would then end the whole test program.
        ASSERT_EQ(send(fd, frame.data(), frame.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(frame.size()));
        char answer[16];
        ssize_t got = recv(fd, answer, sizeof answer, 0);
        // Refused ('N') or closed (reset, for the unread rest) at once.
        EXPECT_TRUE(got <= 0 || (got == 5 && answer[0] == 'N')) << got;
        close(fd);
    }
    // Ending the bad conversations must leave the service able to take a proper one.
    EXPECT_NE(HelpConversation::Connect(kService, "System", kTimeoutMs), nullptr);
}

// A raw connection to the service's socket that says nothing.
int ConnectSilently() {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, HelpServiceSocketPath(kService).c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the server has closed fd, waiting up to timeoutMs.
bool ClosedByServer(int fd, int timeoutMs) {
    pollfd wait{fd, POLLIN, 0};
    char c;
    return poll(&wait, 1, timeoutMs) == 1 && recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

// Connections that never name a topic, from many clients at once, do not
// lock help out: each client gets a few, the longest idle makes room for a
// newcomer, and those idle for a few seconds are dropped.
TEST_F(HelpConversationTest, IdleConnectionsCannotLockHelpOut) {
    ServiceThread server;
    ASSERT_TRUE(server.Start());
    constexpr int kClients = 10;
    constexpr int kEach = 10;
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    // The clients start together once all are forked: one forked while the
    // server held another's connections would hold them too, open after the
    // server closed them.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> clients;
    for (int n = 0; n < kClients; ++n) {
        pid_t child = fork();
        if (child == 0) {
            char start;
            (void)!read(go[0], &start, 1);
            // Opens its connections one after the other and tells how many
            // of them the server kept open. The server takes connections in
            // the order they came, so once a conversation opened after them
            // is answered (or refused) it has decided on every one of them.
            std::vector<int> fds;
            for (int i = 0; i < kEach; ++i) {
                fds.push_back(ConnectSilently());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            auto last = HelpConversation::Connect(kService, "System", kTimeoutMs);
            char kept = last ? 1 : 0;
            for (int fd : fds) {
                kept += fd >= 0 && !ClosedByServer(fd, 0) ? 1 : 0;
            }
            (void)!write(report[1], &kept, 1);
            pause();
            _exit(0);
        }
        clients.push_back(child);
    }
    ASSERT_EQ(write(go[1], std::string(kClients, 'g').data(), kClients), kClients);
    for (int n = 0; n < kClients; ++n) {
        char kept = 0;
        ASSERT_EQ(read(report[0], &kept, 1), 1);
        EXPECT_LE(kept, 8) << "one client holds more than its share";
    }
    // A connection that says nothing goes once it has waited a few seconds
    // and someone else comes; a conversation that named its topic stays.
    // The conversation opened after the silent connection is answered once
    // the server has taken that one in: its wait starts no later.
    int silent = ConnectSilently();
    ASSERT_GE(silent, 0);
    auto system = HelpConversation::Connect(kService, "System", kTimeoutMs);
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->execute("[Good]", kTimeoutMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_NE(HelpConversation::Connect(kService, "System", kTimeoutMs), nullptr);
    EXPECT_TRUE(ClosedByServer(silent, kTimeoutMs));
    EXPECT_TRUE(system->execute("[Good]", kTimeoutMs));
    for (pid_t child : clients) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    close(silent);
    close(report[0]);
    close(report[1]);
    close(go[0]);
    close(go[1]);
}

TEST_F(HelpConversationTest, KeepsItsSocketInAPrivateDirectory) {
    // Asking for the path also creates the directory, with access for its owner alone; the space
    // in the service's name becomes an underscore.
    std::string path = HelpServiceSocketPath(kService);
    EXPECT_EQ(path, runtime.path() + "/gatherix/Varox_HELP.socket");
    struct stat status {};
    ASSERT_EQ(stat((runtime.path() + "/gatherix").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // An existing directory is checked as well: one that others may enter, or a link in its place,
    // gives an empty path rather than a socket in a place others could reach.
    chmod((runtime.path() + "/gatherix").c_str(), 0755);
    EXPECT_EQ(HelpServiceSocketPath(kService), "");
    rmdir((runtime.path() + "/gatherix").c_str());
    ASSERT_EQ(symlink("/tmp", (runtime.path() + "/gatherix").c_str()), 0);
    EXPECT_EQ(HelpServiceSocketPath(kService), "");
    unlink((runtime.path() + "/gatherix").c_str());
    // A relative value is not used; the path then falls back to a directory elsewhere whose name
    // starts with "gatherix-".
    setenv("XDG_RUNTIME_DIR", (std::string(200, 'd')).c_str(), 1);  // not absolute
    EXPECT_NE(HelpServiceSocketPath(kService).find("/gatherix-"), std::string::npos);
}

// Another user who reaches the socket all the same is turned away.
TEST_F(HelpConversationTest, RefusesAnotherUser) {
    passwd* nobody = getpwnam("nobody");
    // Only root can switch to another user, so without it the test is skipped and not failed.
    if (geteuid() != 0 || !nobody) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    ServiceThread server;
    ASSERT_TRUE(server.Start());
    // Taken before the rights are widened, since the lookup returns an empty path for a directory
    // open to others.
    std::string path = HelpServiceSocketPath(kService);
    // Opens the directories and the socket to everybody, so that file permissions no longer stop
    // the other user and only the service's own check is left to do so.
    chmod(runtime.path().c_str(), 0755);
    chmod((runtime.path() + "/gatherix").c_str(), 0755);
    chmod(path.c_str(), 0777);
    pid_t child = fork();
    if (child == 0) {
        if (setuid(nobody->pw_uid) != 0) {
            // The exit codes tell the cases apart: 2 for no change of user, 3 for no connection, 1
            // for an answer received, and 0 for being turned away without one.
            _exit(2);
        }
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            _exit(3);
        }
        // A well-formed request: "C", a length of 6, then "System", 11 bytes in all. It is one the
        // service accepts from its own user, so only the sender can be the reason for a refusal.
        std::string frame("C\0\0\0\6System", 11);
        (void)!send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        char answer[5];
        _exit(recv(fd, answer, sizeof answer, 0) > 0 ? 1 : 0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user got an answer";
    // Restores the private rights before the service stops and the fixture cleans up.
    chmod((runtime.path() + "/gatherix").c_str(), 0700);
}

}  // namespace
}  // namespace platform
