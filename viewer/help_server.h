// The viewer's side of the help link: the service "Varox HELP".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "flatfile/flat_file_model.h"
#include "platform/help_conversation.h"

namespace gtrx {

inline constexpr char kHelpServiceName[] = "Varox HELP";

// One execute command of the help link.
struct HelpCommand {
    enum class Kind { Open, SetWinTop, Query, Close };
    Kind kind = Kind::SetWinTop;
    std::string text;        // Open: the infobase path; Query: the query
    int mode = 0;            // Open: 1 a new window, 2 the infobase's window if it has one
    bool matchCase = false;  // Query: its TRUE or FALSE
};

// Reads "[Open(\"path\",2)]", "[SetWinTop]", "[Query(\"text\",FALSE)]" or
// "[Close]"; nothing for any other text.
std::optional<HelpCommand> ParseHelpCommand(std::string_view command);

// What the help service asks of the viewer's front end (windows, or the
// headless server).
class HelpViewer {
  public:
    virtual ~HelpViewer() = default;
    // Opens the infobase at path (mode as in HelpCommand); false when it
    // cannot be read.
    virtual bool openInfobase(const std::string& path, int mode) = 0;
    // The model of the infobase opened under path, or null.
    virtual const FlatFileModel* openedInfobase(const std::string& path) = 0;
    virtual void showRecord(const std::string& path, uint32_t record) = 0;
    // Brings the infobase's window (empty path: the viewer) to the front.
    virtual void raise(const std::string& path) = 0;
    virtual void closeInfobase(const std::string& path) = 0;
};

// Serves "Varox HELP": conversations on "System" (any case) and on the path
// of each infobase opened through it, exactly as Open named it. On System:
// Open and SetWinTop; on an infobase: Query, SetWinTop and Close. A command
// succeeds when the viewer did what it asks (a query that finds nothing
// fails); any other command fails.
class HelpServer : private platform::HelpService::Handler {
  public:
    HelpServer(HelpViewer& viewer, platform::HelpService::Watch watch)
        : viewer_(viewer), service_(*this, std::move(watch)) {}

    bool start(std::string& error) { return service_.start(kHelpServiceName, error); }
    void handleReadable(int descriptor) { service_.handleReadable(descriptor); }
    // The infobase at path was closed (by the user, say): its conversations end.
    void infobaseClosed(const std::string& path) { service_.disconnectTopic(path); }
    void stop() { service_.stop(); }

  private:
    bool acceptTopic(std::string_view topic) override;
    bool execute(platform::HelpService::ConversationId, std::string_view topic,
                 std::string_view command) override;
    void disconnected(platform::HelpService::ConversationId, std::string_view) override {}

    bool executeOnSystem(const HelpCommand& command);
    bool executeOnInfobase(const std::string& path, const HelpCommand& command);

    HelpViewer& viewer_;
    platform::HelpService service_;
};

}  // namespace gtrx
