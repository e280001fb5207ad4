/*
 * Splits a link's command at its last space, so "my viewer page" gives the program "my viewer" and
 * the argument "page".
 */
#include "viewer/program_link.h"

namespace gtrx {

std::optional<ProgramLinkRun> ProgramLinkRunOf(const std::string& command) {
    size_t space = command.rfind(' ');
    if (space == std::string::npos) {
        return ProgramLinkRun{command, {}};
    }
    std::string argument = command.substr(space + 1);
    if (argument.starts_with('-')) {
        return std::nullopt;
    }
    ProgramLinkRun run{command.substr(0, space), {}};
    // A command that ends in a space runs the program without arguments.
    if (!argument.empty()) {
        run.arguments.push_back(std::move(argument));
    }
    return run;
}

}  // namespace gtrx
