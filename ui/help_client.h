// The program's side of the help link: conversations with the help viewer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/help_conversation.h"

namespace gtrx {

// Drives the help viewer ("Varox HELP"): starts it when no server answers,
// has it open the help infobase, queries a topic and brings it to the front.
// Conversations are kept, newest first, for later requests, until the viewer
// ends them or shutdown() closes them. Fails silently: results only. While a
// request waits for the viewer, the program's windows stay live (their
// messages are delivered); a request made meanwhile is dropped.
class HelpClient {
  public:
    // viewer is started with the help link's switches appended; the help
    // infobase is helpPath. timeoutMs bounds each command and the wait for
    // a started viewer.
    HelpClient(std::string viewer, std::string helpPath, int timeoutMs = 5000)
        : viewer_(std::move(viewer)), helpPath_(std::move(helpPath)), timeoutMs_(timeoutMs) {}
    ~HelpClient() { shutdown(); }

    // Queries query (the viewer's query language) in the help infobase and
    // raises the viewer; true when it accepted every command. False at once
    // when another request is still waiting.
    bool showTopic(const std::string& query);

    // Sends "[Close]" on every infobase conversation, then ends them all.
    void shutdown();

    // Topics of the conversations kept, newest first.
    std::vector<std::string> topics() const;

  private:
    struct Entry {
        std::string topic;
        std::unique_ptr<platform::HelpConversation> conversation;
    };

    // Forgets conversations the viewer has ended. An unregistration notice
    // means the viewer is gone: every conversation goes, and the next
    // request starts it again.
    void takeNotices();
    bool show(const std::string& query);
    platform::HelpConversation* conversationFor(const std::string& topic);
    platform::HelpConversation* find(const std::string& topic);
    std::unique_ptr<platform::HelpConversation> connectSystem();

    std::string viewer_;
    std::string helpPath_;
    int timeoutMs_;
    std::vector<Entry> entries_;  // newest first
    bool busy_ = false;           // a request is in progress
};

}  // namespace gtrx
