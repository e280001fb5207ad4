// Help conversations: the program's stand-in for DDE between the program and
// the help viewer.
//
// A server registers a service by listening on a Unix-domain socket named
// after it, in a directory only its user may enter ($XDG_RUNTIME_DIR/gatherix,
// else $TMPDIR/gatherix-<uid>). A client opens one connection per
// conversation, naming its topic; the server accepts or refuses the topic.
// On a conversation the client sends execute commands (texts), and the server
// answers each with success or failure. Either side may end a conversation by
// closing it, which the other sees as a disconnect notice; a server that
// unregisters its service first sends an unregistration notice on every
// conversation. Both sides check that the peer runs as the same user, and
// every message is bounded (kMaxHelpText bytes of text). The server bounds
// what clients hold too: a few conversations per client process, a few
// dozen in all (the longest idle gives way to a new one), and a few seconds
// for a connection to name its topic or to complete a frame; so connections
// left idle cannot lock help out.
//
// Messages are frames: one type byte, the text's length as four bytes (big
// endian), the text. Types: 'C' connect (topic), 'E' execute (command), 'A'
// accepted, 'N' refused, 'U' unregistered.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The longest topic or command a conversation carries.
inline constexpr size_t kMaxHelpText = 4096;

// The socket of service, in the private directory, which is created (mode
// 0700) when missing. Empty when the directory is not safe to use: not a
// directory of its own (a link, say), another user's, or open to others;
// or when the path would be too long for a socket.
std::string HelpServiceSocketPath(std::string_view service);

// The client's side of one conversation. Move-free; closing disconnects.
// While Connect and execute wait for the server, the program's window
// messages and toolkit events are delivered every few milliseconds, so its
// windows repaint and answer; a window procedure may thus run, and call
// here again, before the wait ends.
class HelpConversation {
  public:
    enum class Notice { None, Disconnected, Unregistered };

    // Connects to service on topic. Null when no server of the same user
    // answers within timeoutMs, or when it refuses the topic.
    static std::unique_ptr<HelpConversation> Connect(std::string_view service,
                                                     std::string_view topic, int timeoutMs);
    ~HelpConversation();
    HelpConversation(const HelpConversation&) = delete;
    HelpConversation& operator=(const HelpConversation&) = delete;

    const std::string& topic() const { return topic_; }

    // Sends command and waits up to timeoutMs for the answer: true when the
    // server reports success. A command that is too long, a conversation that
    // ended, or no answer in time give false; the last two end the
    // conversation for good (notice() then tells why).
    bool execute(std::string_view command, int timeoutMs);

    // Whether the server has ended the conversation, looked up without
    // waiting. Once not None it stays so.
    Notice notice();

  private:
    HelpConversation(int socket, std::string topic) : socket_(socket), topic_(std::move(topic)) {}
    // Takes in one frame if one is there; waits up to timeoutMs for it.
    // False when none came; sets notice_ on end or unregistration.
    bool receive(char& type, int timeoutMs);
    void end(Notice why);

    int socket_;
    std::string topic_;
    Notice notice_ = Notice::None;
};

// The server's side: a registered service and its conversations, driven by
// the caller's event loop, which watches the descriptors it is told about
// and calls handleReadable when one is readable.
class HelpService {
  public:
    using ConversationId = int;

    // What the service does with its conversations.
    struct Handler {
        virtual ~Handler() = default;
        // Whether topic may be talked about (a refused one ends at once).
        virtual bool acceptTopic(std::string_view topic) = 0;
        // Runs command on the conversation's topic; true for success. It may
        // disconnect topics, but must not stop the service.
        virtual bool execute(ConversationId conversation, std::string_view topic,
                             std::string_view command) = 0;
        // The client ended the conversation (or broke the rules).
        virtual void disconnected(ConversationId conversation, std::string_view topic) = 0;
    };
    // Told of each descriptor to watch for reading (true) or to forget.
    using Watch = std::function<void(int descriptor, bool watch)>;

    HelpService(Handler& handler, Watch watch) : handler_(handler), watch_(std::move(watch)) {}
    // Unregisters.
    ~HelpService();
    HelpService(const HelpService&) = delete;
    HelpService& operator=(const HelpService&) = delete;

    // Registers service. False, with error set, when that cannot be done,
    // among others when a live server has it registered already; the socket
    // of a server that died is taken over.
    bool start(std::string_view service, std::string& error);

    void handleReadable(int descriptor);

    // Ends every conversation on topic (disconnect notices to their clients).
    void disconnectTopic(std::string_view topic);

    // Sends the unregistration notice on every conversation, closes them and
    // removes the service's socket. Nothing happens when not registered.
    void stop();

  private:
    struct Conversation {
        int socket = -1;
        int client = 0;     // the process at the other end
        std::string topic;  // set when the client named it
        bool connected = false;
        bool ending = false;  // to be closed once the current command is answered
        std::string input;
        std::chrono::steady_clock::time_point lastFrame;  // handled, or accepted
    };

    void accept();
    // Closes the connections that have waited too long for a topic or for
    // the rest of a frame.
    void dropIdle();
    void serve(Conversation& conversation);
    // Handles one frame; false when the conversation must end.
    bool handleFrame(Conversation& conversation, char type, std::string_view text);
    void closeEnding();
    // Closes the conversation on socket; tellHandler: it was the client's doing.
    void close(int socket, bool tellHandler);

    Handler& handler_;
    Watch watch_;
    int listenSocket_ = -1;
    std::string socketPath_;
    std::vector<std::unique_ptr<Conversation>> conversations_;
    bool serving_ = false;  // inside the handler's execute
};

}  // namespace platform
