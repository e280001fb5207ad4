// The batch front-end's command line.
#pragma once

#include <cstdint>
#include <string>

#include "engine/job_settings.h"

namespace gtrx {

// Idle time after which a transfer is given up, unless --timeout says.
inline constexpr uint32_t kDefaultTimeoutSeconds = 60;

// What the command line asks beyond the job settings.
struct BatchOptions {
    std::string startUrl;     // --url
    std::string projectFile;  // --project
    bool writeFailedProject = false;
    bool attended = false;
    uint32_t timeoutSeconds = kDefaultTimeoutSeconds;  // 0: never
};

enum class CommandLineAction { Run, Help, Version, UsageError };

struct CommandLine {
    CommandLineAction action = CommandLineAction::Run;
    std::string error;  // for UsageError: what is wrong, one line
};

// Reads the arguments (argv[1] on) into settings, which hold the defaults
// (the stored settings) on entry, and options. Options take their value as
// the next argument or after "="; a later option overrides an earlier one.
// Numbers must be plain decimals within the settings' limits. Exactly one of
// --url and --project, and --dest, are required, unless --help or
// --version is given. The run's attend setting is 1 only with --attend, and
// not following links implies no image links and the origin host only.
CommandLine ParseCommandLine(int argc, const char* const* argv, JobSettings& settings,
                             BatchOptions& options);

// The text of --help, the current values of defaults shown as the defaults.
std::string UsageText(const JobSettings& defaults);

// The first line of the help, also shown after a usage error.
std::string UsageSynopsis();

}  // namespace gtrx
