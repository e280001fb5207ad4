/*
 * Talks to the help viewer through kept conversations: one on the System topic, which opens
 * infobases, and one for the infobase itself. A request first drops conversations that have ended,
 * then finds or makes the ones it needs, starting the viewer if nobody answers, and sends its
 * commands. Entries own the conversations, and the raw pointers passed around stay valid until an
 * entry is removed.
 */
#include "ui/help_client.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/process.h"
#include "platform/window.h"

namespace gtrx {
namespace {

constexpr char kService[] = "Varox HELP";
constexpr char kSystem[] = "System";
constexpr int kOpenMode = 2;
using Clock = std::chrono::steady_clock;
constexpr auto kRetryPause = std::chrono::milliseconds(50);
// How often the program's window messages are delivered during a pause.
constexpr auto kPumpSlice = std::chrono::milliseconds(10);

// Topics match without regard to case, so "SYSTEM" and "System" share one conversation.
bool SameTopic(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Waits for pause with the program's windows live, as the conversations'
// own waits keep them.
void PauseKeepingWindowsLive(Clock::duration pause) {
    auto until = Clock::now() + pause;
    for (auto now = Clock::now(); now < until; now = Clock::now()) {
        platform::PumpWindowMessages();
        // The shorter of the slice and the time left, so the last sleep does not aim past the end
        // of the pause.
        std::this_thread::sleep_for(std::min<Clock::duration>(kPumpSlice, until - now));
    }
}

}  // namespace

bool HelpClient::showTopic(const std::string& query) {
    // F1 pressed again while the viewer starts reaches here from the
    // messages delivered during the wait.
    if (busy_) {
        return false;
    }
    busy_ = true;
    bool shown = show(query);
    busy_ = false;
    return shown;
}

bool HelpClient::show(const std::string& query) {
    // Must come first, or a conversation the viewer has ended would be found and used again.
    takeNotices();
    platform::HelpConversation* infobase = conversationFor(helpPath_);
    if (!infobase || !infobase->execute("[Query(\"" + query + "\",FALSE)]", timeoutMs_) ||
        !infobase->execute("[SetWinTop]", timeoutMs_)) {
        return false;
    }
    // Raises the infobase's window first, then the viewer through System; a failure at any step
    // ends the request.
    platform::HelpConversation* system = conversationFor(kSystem);
    return system && system->execute("[SetWinTop]", timeoutMs_);
}

void HelpClient::shutdown() {
    for (Entry& entry : entries_) {
        // System gets no "[Close]", since it stands for the viewer and not for an open infobase.
        if (!SameTopic(entry.topic, kSystem)) {
            entry.conversation->execute("[Close]", timeoutMs_);
        }
    }
    entries_.clear();
}

std::vector<std::string> HelpClient::topics() const {
    std::vector<std::string> topics;
    for (const Entry& entry : entries_) {
        topics.push_back(entry.topic);
    }
    return topics;
}

void HelpClient::takeNotices() {
    for (const Entry& entry : entries_) {
        if (entry.conversation->notice() == platform::HelpConversation::Notice::Unregistered) {
            // Clearing invalidates the loop's iterators, so the return must follow at once.
            entries_.clear();
            return;
        }
    }
    // Other notices end just their own conversation; the remaining ones are kept.
    std::erase_if(entries_, [](const Entry& entry) {
        return entry.conversation->notice() != platform::HelpConversation::Notice::None;
    });
}

platform::HelpConversation* HelpClient::find(const std::string& topic) {
    for (Entry& entry : entries_) {
        if (SameTopic(entry.topic, topic)) {
            return entry.conversation.get();
        }
    }
    return nullptr;
}

// Connects to the System topic; when nobody answers, starts the viewer and
// waits for its service (a started program takes a moment to register).
std::unique_ptr<platform::HelpConversation> HelpClient::connectSystem() {
    auto system = platform::HelpConversation::Connect(kService, kSystem, timeoutMs_);
    if (system ||
        !platform::StartDetached(viewer_, {"-multiinstance", "-varoxhelp", "-Cvaroxhlp.ini"})) {
        return system;
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    // The deadline is checked between attempts, so an attempt begun just before it can still run
    // on past it.
    while (!system && Clock::now() < deadline) {
        PauseKeepingWindowsLive(kRetryPause);
        system = platform::HelpConversation::Connect(kService, kSystem, timeoutMs_);
    }
    return system;
}

// Returns a borrowed pointer, or null when the viewer cannot be reached, refuses to open the
// infobase or does not answer on its topic. A System conversation made on the way is kept even if
// a later step fails.
platform::HelpConversation* HelpClient::conversationFor(const std::string& topic) {
    if (platform::HelpConversation* known = find(topic)) {
        return known;
    }
    platform::HelpConversation* system = find(kSystem);
    if (!system) {
        std::unique_ptr<platform::HelpConversation> connected = connectSystem();
        if (!connected) {
            return nullptr;
        }
        system = connected.get();
        // New entries go in front. Moving the owner leaves the conversation where it is, so system
        // stays valid.
        entries_.insert(entries_.begin(), {kSystem, std::move(connected)});
        if (SameTopic(topic, kSystem)) {
            return system;
        }
    }
    std::string open = "[Open(\"" + topic + "\"," + std::to_string(kOpenMode) + ")]";
    // The infobase has to be open before its topic is connected to.
    if (!system->execute(open, timeoutMs_)) {
        return nullptr;
    }
    auto conversation = platform::HelpConversation::Connect(kService, topic, timeoutMs_);
    if (!conversation) {
        return nullptr;
    }
    platform::HelpConversation* added = conversation.get();
    entries_.insert(entries_.begin(), {topic, std::move(conversation)});
    return added;
}

}  // namespace gtrx
