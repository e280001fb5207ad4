#include "ui/help_link.h"

#include <memory>
#include <string>

#include "engine/message_catalogue.h"
#include "platform/program_files.h"
#include "ui/help_client.h"

namespace gtrx {
namespace {

// Topic texts are read to at most this many characters.
constexpr size_t kMaxTopicText = 99;

// The link, from InitHelpLink to ShutdownHelpLink; the program has one thread.
std::unique_ptr<HelpClient>& Link() {
    static std::unique_ptr<HelpClient> link;
    return link;
}

}  // namespace

bool InitHelpLink() {
    Link() = std::make_unique<HelpClient>(ProgramDirectory() + "gtxview",
                                          ProgramFile("nfo/gtxhelp.nfo"));
    return true;
}

bool ShowHelpTopic(int topicId) {
    const char* topic = CatalogueText(topicId);
    if (!Link() || !topic) {
        return false;
    }
    return Link()->showTopic(std::string(topic).substr(0, kMaxTopicText));
}

void ShutdownHelpLink() {
    Link().reset();
}

}  // namespace gtrx
