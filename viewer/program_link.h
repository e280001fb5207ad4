// What a program link of a flat file runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gtrx {

struct ProgramLinkRun {
    std::string program;
    std::vector<std::string> arguments;
    bool operator==(const ProgramLinkRun&) const = default;
};

// What the command of a program link runs: the command is the program, a
// space and the URL, and the URL holds no space (the program's path may); a
// command without a space is the program alone. Nullopt when the link must
// not run: its argument begins with "-", which the program would take for
// one of its options. The gatherer never writes such a link, but a flat file
// may come from anywhere.
std::optional<ProgramLinkRun> ProgramLinkRunOf(const std::string& command);

}  // namespace gtrx
