#include "platform/help_conversation.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/temp_file.h"
#include "platform/window.h"

namespace platform {
namespace {

constexpr size_t kFrameHead = 5;
constexpr int kBacklog = 8;
// How long the rest of a frame may take once its first byte has come.
constexpr auto kFrameRestTimeout = std::chrono::seconds(2);
// How long the server waits to hand an answer over; answers are a few bytes.
constexpr auto kReplyTimeout = std::chrono::milliseconds(200);
// At most this many conversations at once, and this many of one client
// (process): a new one takes the place of the longest idle, and a client
// past its share is refused.
constexpr size_t kMaxConversations = 64;
constexpr size_t kMaxPerClient = 8;
// A connection that has not named its topic, or has sent part of a frame,
// this long ago is dropped when the next one comes.
constexpr auto kIdleTimeout = std::chrono::seconds(3);
// How often a waiting client delivers the program's window messages.
constexpr int kPumpSliceMs = 10;

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Never negative, because poll() takes a negative timeout as no limit at all.
    return static_cast<int>(std::max<long long>(left.count(), 0));
}

// The directory is ours alone: a real directory (not a link to one), owned by
// us, that nobody else may enter.
bool IsPrivateDirectory(const std::string& path) {
    struct stat status {};
    // lstat does not follow a link, so a link to a directory fails S_ISDIR. The mask 077 covers
    // all group and other rights: mode 0700 passes, 0750 does not.
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

std::string PrivateDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative or unset runtime directory is ignored. The fallback lies in a temporary directory
    // that users may share, so the user id keeps their names apart.
    std::string path = runtime && runtime[0] == '/'
                           ? std::string(runtime) + "/gatherix"
                           : TempDirectory() + "/gatherix-" + std::to_string(geteuid());
    // A directory that exists already is fine here; the check below decides whether it may be
    // used.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return "";
    }
    return IsPrivateDirectory(path) ? path : "";
}

// The service name as a file name: letters and digits kept, the rest "_".
std::string SocketFileName(std::string_view service) {
    std::string name;
    for (char c : service) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // A slash is replaced too, so a service name cannot lead out of the directory. "My Help"
        // gives "My_Help.socket".
        name += plain ? c : '_';
    }
    return name + ".socket";
}

bool SocketAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // The path must leave room for its final null, so a path exactly as long as sun_path is
    // refused. An empty path, which HelpServiceSocketPath returns on failure, is refused as well.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The process at the other end, when it runs as the same user; 0 otherwise.
pid_t SameUserPeer(int socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    bool known = getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    return known && peer.uid == geteuid() && peer.pid > 0 ? peer.pid : 0;
}

bool PeerIsSameUser(int socket) {
    return SameUserPeer(socket) != 0;
}

std::string Frame(char type, std::string_view text) {
    std::string frame(kFrameHead, '\0');
    frame[0] = type;
    auto length = static_cast<uint32_t>(text.size());
    for (int i = 0; i < 4; ++i) {
        // Highest byte first: a length of 258 is written as 0, 0, 1, 2, and FrameLength reads it
        // back the same way.
        frame[1 + i] = static_cast<char>(length >> (24 - 8 * i));
    }
    return frame.append(text);
}

// The text length a frame's head gives.
uint32_t FrameLength(const char* head) {
    uint32_t length = 0;
    for (int i = 1; i < 5; ++i) {
        // Without the cast, a byte of 128 or more could be negative as a char and spoil the higher
        // bits.
        length = length << 8 | static_cast<unsigned char>(head[i]);
    }
    return length;
}

enum class FrameState { Incomplete, Complete, TooLong };

// Looks at the start of input for one whole frame.
FrameState PeekFrame(std::string_view input, char& type, std::string_view& text) {
    if (input.size() < kFrameHead) {
        return FrameState::Incomplete;
    }
    uint32_t length = FrameLength(input.data());
    // Checked as soon as the head is there, so an oversized frame is refused before its text piles
    // up.
    if (length > kMaxHelpText) {
        return FrameState::TooLong;
    }
    if (input.size() < kFrameHead + length) {
        return FrameState::Incomplete;
    }
    type = input[0];
    // A view into input, valid only until input changes.
    text = input.substr(kFrameHead, length);
    return FrameState::Complete;
}

// Waits for events on socket until the deadline; poll()'s result. The
// program's windows stay live meanwhile: their messages and the toolkit's
// events are delivered between short slices, as the platform's DDE delivered
// them during its transactions.
int PollKeepingWindowsLive(int socket, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{socket, events, 0};
        int left = MillisecondsLeft(deadline);
        int ready = poll(&entry, 1, std::min(left, kPumpSliceMs));
        // The last slice ends the wait. With 25 ms left it polls for 10, pumps, polls for 10,
        // pumps, then polls for the remaining time and returns. A timeout of 0 polls once and
        // never pumps.
        if (ready != 0 || left <= kPumpSliceMs) {
            return ready;
        }
        PumpWindowMessages();
    }
}

// Sends every byte before the deadline.
bool SendAll(int socket, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns writing to a closed peer into an error return instead of a SIGPIPE
        // that would end the program.
        ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<size_t>(sent));
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        pollfd entry{socket, POLLOUT, 0};
        if (poll(&entry, 1, MillisecondsLeft(deadline)) <= 0) {
            return false;
        }
    }
    return true;
}

// Receives size bytes before the deadline; false when the peer closed or
// took too long.
bool ReceiveAll(int socket, char* into, size_t size, Clock::time_point deadline) {
    // A size of 0 succeeds at once, which is how a frame without text is read.
    while (size > 0) {
        ssize_t got = recv(socket, into, size, 0);
        if (got > 0) {
            into += got;
            size -= static_cast<size_t>(got);
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            return false;
        }
        pollfd entry{socket, POLLIN, 0};
        if (poll(&entry, 1, MillisecondsLeft(deadline)) <= 0) {
            return false;
        }
    }
    return true;
}

// Connects to the Unix socket at path; -1 when nobody listens there.
int ConnectTo(const std::string& path, Clock::time_point deadline) {
    sockaddr_un address;
    if (!SocketAddress(path, address)) {
        return -1;
    }
    // Non-blocking, because SendAll and ReceiveAll do their waiting in poll() against a deadline.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        int error = 0;
        socklen_t size = sizeof error;
        bool pending = errno == EAGAIN || errno == EINPROGRESS;
        if (!pending || PollKeepingWindowsLive(fd, POLLOUT, deadline) <= 0 ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

}  // namespace

std::string HelpServiceSocketPath(std::string_view service) {
    std::string directory = PrivateDirectory();
    if (directory.empty()) {
        return "";
    }
    std::string path = directory + "/" + SocketFileName(service);
    sockaddr_un address;
    return SocketAddress(path, address) ? path : "";
}

// --- client ---

std::unique_ptr<HelpConversation> HelpConversation::Connect(std::string_view service,
                                                            std::string_view topic, int timeoutMs) {
    if (topic.size() > kMaxHelpText) {
        return nullptr;
    }
    // One deadline covers connecting, sending the topic and waiting for the answer.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int fd = ConnectTo(HelpServiceSocketPath(service), deadline);
    if (fd < 0) {
        return nullptr;
    }
    // The conversation owns the descriptor from here on, so the failure return below closes it.
    std::unique_ptr<HelpConversation> conversation(new HelpConversation(fd, std::string(topic)));
    char answer = 0;
    // The peer is checked before the topic is sent to it.
    if (!PeerIsSameUser(fd) || !SendAll(fd, Frame('C', topic), deadline) ||
        !conversation->receive(answer, MillisecondsLeft(deadline)) || answer != 'A') {
        return nullptr;
    }
    return conversation;
}

HelpConversation::~HelpConversation() {
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

bool HelpConversation::execute(std::string_view command, int timeoutMs) {
    // Calling notice() first reads away frames that have already come and finds out whether the
    // server has stopped or gone.
    if (notice() != Notice::None || command.size() > kMaxHelpText) {
        return false;
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char answer = 0;
    if (!SendAll(socket_, Frame('E', command), deadline) ||
        !receive(answer, MillisecondsLeft(deadline))) {
        // A late answer would be taken for the next command's.
        end(Notice::Disconnected);
        return false;
    }
    // A refused command also gives false but leaves the conversation open; notice() tells the two
    // cases apart.
    return answer == 'A';
}

HelpConversation::Notice HelpConversation::notice() {
    char ignored = 0;
    // A timeout of 0 takes only what has already arrived. The loop ends when nothing is waiting or
    // when receive() has ended the conversation.
    while (notice_ == Notice::None && receive(ignored, 0)) {
    }
    return notice_;
}

bool HelpConversation::receive(char& type, int timeoutMs) {
    auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (socket_ < 0 || PollKeepingWindowsLive(socket_, POLLIN, until) <= 0) {
        return false;
    }
    // Frames are sent whole: once one has begun, the rest follows at once.
    auto deadline = Clock::now() + kFrameRestTimeout;
    char head[kFrameHead];
    std::string text;
    // The length is checked before it sizes the buffer below. A frame broken off halfway ends the
    // conversation, since the start of the next one could no longer be found.
    if (!ReceiveAll(socket_, head, kFrameHead, deadline) || FrameLength(head) > kMaxHelpText) {
        end(Notice::Disconnected);
        return false;
    }
    text.resize(FrameLength(head));
    if (!ReceiveAll(socket_, text.data(), text.size(), deadline)) {
        end(Notice::Disconnected);
        return false;
    }
    // Only the type is handed on; the text was read to get past it.
    type = head[0];
    if (type == 'U') {
        end(Notice::Unregistered);
        return false;
    }
    return true;
}

void HelpConversation::end(Notice why) {
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    // The first reason stays. When receive() has noted Unregistered, the later Disconnected from
    // execute() does not replace it.
    if (notice_ == Notice::None) {
        notice_ = why;
    }
}

// --- server ---

HelpService::~HelpService() {
    stop();
}

bool HelpService::start(std::string_view service, std::string& error) {
    std::string path = HelpServiceSocketPath(service);
    sockaddr_un address;
    if (!SocketAddress(path, address)) {
        error = "no private directory for the socket of \"" + std::string(service) + "\"";
        return false;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    auto bindIt = [&] { return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address); };
    bool bound = fd >= 0 && bindIt() == 0;
    // errno still belongs to the failed bind here. Only an address in use is worth a second try.
    if (!bound && fd >= 0 && errno == EADDRINUSE) {
        // A live server answers; one that died left its socket behind.
        int probe = ConnectTo(path, Clock::now() + std::chrono::milliseconds(500));
        if (probe >= 0) {
            ::close(probe);
            ::close(fd);
            error = "\"" + std::string(service) + "\" is served by another program already";
            return false;
        }
        unlink(path.c_str());
        // The same socket can be bound again because the first bind failed.
        bound = bindIt() == 0;
    }
    if (!bound || listen(fd, kBacklog) != 0) {
        error = path + ": " + std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    // Set only on success, so stop() has nothing to undo after a failed start.
    listenSocket_ = fd;
    socketPath_ = path;
    watch_(fd, true);
    return true;
}

void HelpService::handleReadable(int descriptor) {
    if (descriptor == listenSocket_) {
        accept();
        return;
    }
    for (const std::unique_ptr<Conversation>& conversation : conversations_) {
        if (conversation->socket == descriptor) {
            serve(*conversation);
            // Returns at once, since serve() may have removed the conversation and so upset the
            // loop.
            return;
        }
    }
}

void HelpService::accept() {
    int fd;
    while ((fd = accept4(listenSocket_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
        pid_t client = SameUserPeer(fd);
        dropIdle();
        size_t ofClient = std::count_if(
            conversations_.begin(), conversations_.end(),
            [client](const std::unique_ptr<Conversation>& c) { return c->client == client; });
        if (client == 0 || ofClient >= kMaxPerClient) {
            ::close(fd);
            continue;
        }
        if (conversations_.size() >= kMaxConversations) {
            auto idlest = std::min_element(
                conversations_.begin(), conversations_.end(),
                [](const auto& a, const auto& b) { return a->lastFrame < b->lastFrame; });
            close((*idlest)->socket, true);
        }
        auto conversation = std::make_unique<Conversation>();
        conversation->socket = fd;
        conversation->client = client;
        conversation->lastFrame = Clock::now();
        conversations_.push_back(std::move(conversation));
        watch_(fd, true);
    }
}

void HelpService::dropIdle() {
    auto since = Clock::now() - kIdleTimeout;
    std::vector<int> idle;
    for (const std::unique_ptr<Conversation>& conversation : conversations_) {
        bool waiting = !conversation->connected || !conversation->input.empty();
        if (waiting && conversation->lastFrame <= since) {
            idle.push_back(conversation->socket);
        }
    }
    for (int fd : idle) {
        close(fd, true);
    }
}

void HelpService::serve(Conversation& conversation) {
    int fd = conversation.socket;
    char buffer[kFrameHead + kMaxHelpText];
    ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (got <= 0) {
        close(fd, true);
        return;
    }
    conversation.input.append(buffer, static_cast<size_t>(got));
    char type = 0;
    std::string_view text;
    FrameState state;
    serving_ = true;
    bool keep = true;
    while (keep && (state = PeekFrame(conversation.input, type, text)) == FrameState::Complete) {
        keep = handleFrame(conversation, type, text);
        conversation.input.erase(0, kFrameHead + text.size());
        conversation.lastFrame = Clock::now();
    }
    serving_ = false;
    if (!keep || state == FrameState::TooLong) {
        close(fd, true);
    }
    closeEnding();
}

bool HelpService::handleFrame(Conversation& conversation, char type, std::string_view text) {
    auto deadline = Clock::now() + kReplyTimeout;
    if (!conversation.connected) {
        // The first frame must be C with a topic the handler accepts. A refused client never
        // becomes connected, so close() does not report it to the handler.
        if (type != 'C' || !handler_.acceptTopic(text)) {
            SendAll(conversation.socket, Frame('N', ""), deadline);
            return false;
        }
        conversation.connected = true;
        conversation.topic = text;
        return SendAll(conversation.socket, Frame('A', ""), deadline);
    }
    if (type != 'E') {
        return false;
    }
    // The socket number is the handler's key for this conversation, and disconnected() gets the
    // same number later.
    bool done = handler_.execute(conversation.socket, conversation.topic, text);
    // A refusal by the handler keeps the conversation open; only a reply that cannot be sent in
    // time makes serve() close it.
    return SendAll(conversation.socket, Frame(done ? 'A' : 'N', ""), deadline);
}

void HelpService::disconnectTopic(std::string_view topic) {
    for (const std::unique_ptr<Conversation>& conversation : conversations_) {
        if (conversation->connected && conversation->topic == topic) {
            conversation->ending = true;
        }
    }
    // A command that closes its own topic gets its answer first.
    if (!serving_) {
        closeEnding();
    }
}

void HelpService::closeEnding() {
    // Collected first, because close() erases from conversations_ and would invalidate the loop
    // above.
    std::vector<int> ending;
    for (const std::unique_ptr<Conversation>& conversation : conversations_) {
        if (conversation->ending) {
            ending.push_back(conversation->socket);
        }
    }
    for (int fd : ending) {
        // No U is sent, so the client finds Disconnected. The handler is not told either, as the
        // request came through disconnectTopic.
        close(fd, false);
    }
}

void HelpService::stop() {
    while (!conversations_.empty()) {
        Conversation& conversation = *conversations_.back();
        if (conversation.connected) {
            // Lets the client tell a server that stopped from a broken connection. Each send may
            // take up to kReplyTimeout.
            SendAll(conversation.socket, Frame('U', ""), Clock::now() + kReplyTimeout);
        }
        close(conversation.socket, false);
    }
    if (listenSocket_ >= 0) {
        watch_(listenSocket_, false);
        ::close(listenSocket_);
        unlink(socketPath_.c_str());
        // A second call, such as the destructor's after an explicit stop(), then does nothing.
        listenSocket_ = -1;
    }
}

void HelpService::close(int socket, bool tellHandler) {
    auto found = std::find_if(
        conversations_.begin(), conversations_.end(),
        [socket](const std::unique_ptr<Conversation>& c) { return c->socket == socket; });
    if (found == conversations_.end()) {
        return;
    }
    std::unique_ptr<Conversation> conversation = std::move(*found);
    conversations_.erase(found);
    // Unwatched before it is closed, since the system may give the same number to the next
    // descriptor opened.
    watch_(socket, false);
    ::close(socket);
    if (tellHandler && conversation->connected) {
        // Called last, when the conversation is out of the list and its socket closed; the number
        // now serves only as a key.
        handler_.disconnected(socket, conversation->topic);
    }
}

}  // namespace platform
