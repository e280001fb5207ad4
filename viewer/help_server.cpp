/*
 * Turns the command texts of help conversations into calls on the viewer. ParseHelpCommand reads a
 * command without regard to its topic; execute then routes it to the system or the infobase
 * handler, each of which refuses the kinds that do not belong to it. No list of open infobases is
 * kept here: the viewer is asked each time, so a path is a valid topic only while the viewer has
 * it open.
 */
#include "viewer/help_server.h"

#include <strings.h>

#include "viewer/help_query.h"

namespace gtrx {
namespace {

// The quoted text and the argument of "[Name(\"text\",argument)]"; the text
// ends at the last "\"," so that it may hold quotes itself.
bool ReadCall(std::string_view command, std::string_view name, std::string& text,
              std::string_view& argument) {
    std::string prefix = "[" + std::string(name) + "(\"";
    if (!command.starts_with(prefix) || !command.ends_with(")]")) {
        return false;
    }
    // The prefix ends in a quote and the suffix starts with a parenthesis, so the two cannot
    // overlap and the length cannot wrap.
    std::string_view inside = command.substr(prefix.size(), command.size() - prefix.size() - 2);
    // For [Query("say "hi",now",TRUE)] the last quote and comma stand before TRUE, so the text is:
    // say "hi",now
    size_t split = inside.rfind("\",");
    if (split == std::string_view::npos) {
        return false;
    }
    text = inside.substr(0, split);
    argument = inside.substr(split + 2);
    return true;
}

}  // namespace

// Names and arguments must match exactly, case and spacing included. When an argument is refused,
// the text already read is dropped with the rest.
std::optional<HelpCommand> ParseHelpCommand(std::string_view command) {
    HelpCommand parsed;
    std::string_view argument;
    if (command == "[SetWinTop]") {
        parsed.kind = HelpCommand::Kind::SetWinTop;
    } else if (command == "[Close]") {
        parsed.kind = HelpCommand::Kind::Close;
    } else if (ReadCall(command, "Open", parsed.text, argument)) {
        parsed.kind = HelpCommand::Kind::Open;
        if (argument != "1" && argument != "2") {
            return std::nullopt;
        }
        // The argument is known to be the single digit 1 or 2 here.
        parsed.mode = argument[0] - '0';
    } else if (ReadCall(command, "Query", parsed.text, argument)) {
        parsed.kind = HelpCommand::Kind::Query;
        if (argument != "TRUE" && argument != "FALSE") {
            return std::nullopt;
        }
        parsed.matchCase = argument == "TRUE";
    } else {
        return std::nullopt;
    }
    return parsed;
}

bool HelpServer::acceptTopic(std::string_view topic) {
    return strcasecmp(std::string(topic).c_str(), "System") == 0 ||
           viewer_.openedInfobase(std::string(topic)) != nullptr;
}

// The conversation's id plays no part: what a command may do depends on its topic alone.
bool HelpServer::execute(platform::HelpService::ConversationId, std::string_view topic,
                         std::string_view command) {
    std::optional<HelpCommand> parsed = ParseHelpCommand(command);
    if (!parsed) {
        return false;
    }
    if (strcasecmp(std::string(topic).c_str(), "System") == 0) {
        return executeOnSystem(*parsed);
    }
    return executeOnInfobase(std::string(topic), *parsed);
}

bool HelpServer::executeOnSystem(const HelpCommand& command) {
    switch (command.kind) {
        case HelpCommand::Kind::Open:
            return viewer_.openInfobase(command.text, command.mode);
        case HelpCommand::Kind::SetWinTop:
            viewer_.raise("");
            return true;
        // Query and Close need an infobase to act on, which this topic does not name.
        default:
            return false;
    }
}

bool HelpServer::executeOnInfobase(const std::string& path, const HelpCommand& command) {
    // Looked up for each command, because the infobase may have been closed since the conversation
    // began.
    const FlatFileModel* model = viewer_.openedInfobase(path);
    if (!model) {
        return false;
    }
    switch (command.kind) {
        case HelpCommand::Kind::Query: {
            std::optional<uint32_t> record = RunQuery(*model, command.text, command.matchCase);
            if (record) {
                viewer_.showRecord(path, *record);
            }
            return record.has_value();
        }
        case HelpCommand::Kind::SetWinTop:
            viewer_.raise(path);
            return true;
        case HelpCommand::Kind::Close:
            // This may destroy the model, so it must not be used from here on. The path is
            // execute's own copy of the topic and does not depend on the conversation that is
            // about to end.
            viewer_.closeInfobase(path);
            service_.disconnectTopic(path);
            return true;
        default:
            return false;
    }
}

}  // namespace gtrx
