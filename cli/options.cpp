/*
 * Turns command-line arguments into settings and writes the help, both from the one table that
 * MakeOptions builds. Each table entry carries its help text and a closure that checks a value and
 * stores it straight into the caller's JobSettings or BatchOptions. ParseCommandLine finds the
 * entry for an argument, settles its value and runs the closure, and after the last argument it
 * checks the combinations. UsageText builds the same table but reads only its texts. A new option
 * therefore needs one entry, plus a test in CheckRequired if it depends on others.
 */
#include "cli/options.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/header_lines.h"
#include "engine/message_catalogue.h"
#include "engine/run_messages.h"
#include "engine/run_scope.h"

namespace gtrx {
namespace {

constexpr size_t kHelpColumn = 30;
// Help texts start after 30 characters and end by the 79th, which leaves 49 for the words of a
// line.
constexpr size_t kHelpWidth = 79;
constexpr uint32_t kMaxTimeoutSeconds = 86400;

// One option of the table; a flag has no value name and may have a negation
// that turns it off.
struct Option {
    // Filled in only for the first option of a group: UsageText prints a heading wherever this is
    // not empty.
    std::string_view section;
    std::string_view name;
    // Empty marks a flag. ParseCommandLine goes by this alone when it decides whether a value is
    // required or refused.
    std::string_view valueName;
    std::string_view negation;
    std::string_view help;
    // Owned, unlike the views beside it, which point to literals: many defaults are built on the
    // spot from a setting and would dangle as views.
    std::string shown;  // the default shown in the help; empty for none
    // Takes the value (a flag: whether it is turned on); an error, or empty.
    std::function<std::string(std::string_view value, bool on)> apply;
};

// A plain decimal: digits only, at least one.
std::optional<uint64_t> ParseDecimal(std::string_view text) {
    // Ten digits reach at most 9999999999, so the sum below cannot overflow 64 bits. Leading zeros
    // count towards the length: "007" gives 7, but eleven digits are refused whatever their value.
    // Signs and blanks fail the digit test.
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

// Applies a number within [low, high] to field, or names the limit broken.
template <typename Field>
auto Number(Field& field, uint64_t low, uint64_t high, int rangeMessage) {
    return [&field, low, high, rangeMessage](std::string_view value, bool) -> std::string {
        std::optional<uint64_t> number = ParseDecimal(value);
        // The field is written only after the number has passed, so a refused value leaves the
        // earlier setting in place.
        if (!number || *number < low || *number > high) {
            return FormatMessage(rangeMessage, {}, kBoxTextLimit);
        }
        field = static_cast<Field>(*number);
        return {};
    };
}

auto Text(std::string& field) {
    return [&field](std::string_view value, bool) -> std::string {
        field = value;
        return {};
    };
}

auto Flag(uint32_t& field, bool inverted = false) {
    return [&field, inverted](std::string_view, bool on) -> std::string {
        // inverted is for a field that means the opposite of the option's name. With --any-host,
        // on and inverted are both true and origin_host_only becomes 0; with its negation
        // --origin-host-only, on is false and the field becomes 1.
        field = on != inverted ? 1 : 0;
        return {};
    };
}

// A number of seconds from 0 to kMaxTimeoutSeconds.
auto Seconds(uint32_t& field) {
    return [&field](std::string_view value, bool) -> std::string {
        std::optional<uint64_t> number = ParseDecimal(value);
        // No lower bound is tested, as ParseDecimal yields no negative number and 0 is allowed.
        if (!number || *number > kMaxTimeoutSeconds) {
            return "must be a number of seconds from 0 to " + std::to_string(kMaxTimeoutSeconds);
        }
        field = static_cast<uint32_t>(*number);
        return {};
    };
}

// A whole number from low to high.
auto Count(uint32_t& field, uint32_t low, uint32_t high) {
    return [&field, low, high](std::string_view value, bool) -> std::string {
        std::optional<uint64_t> number = ParseDecimal(value);
        // The range is tested on the 64-bit number, before the cast: 4294967297 narrowed first
        // would become 1 and pass.
        if (!number || *number < low || *number > high) {
            return "must be a number from " + std::to_string(low) + " to " + std::to_string(high);
        }
        field = static_cast<uint32_t>(*number);
        return {};
    };
}

std::string OnOff(uint32_t flag) {
    return flag ? "on" : "off";
}

using LineCheck = std::optional<std::string> (*)(std::string_view value);

// A repeatable option of one line each: its first use replaces the stored
// lines, each further one adds a line; check names what is wrong with a
// value.
auto Lines(std::string& field, LineCheck check) {
    // Kept behind a shared pointer because the closure is copied while the table is built; all
    // copies then agree on whether the option was used. A new table starts again with false.
    auto given = std::make_shared<bool>(false);
    return [&field, given, check](std::string_view value, bool) -> std::string {
        // A refused value returns before the stored lines are touched or the option counts as
        // used.
        if (std::optional<std::string> error = check(value)) {
            return *error;
        }
        // With "a" and "b" stored, --include=x clears both and leaves "x"; a following --include=y
        // finds the flag set and makes it "x\ny". Without the flag, the second use would wipe out
        // the first.
        if (!std::exchange(*given, true)) {
            field.clear();
        }
        field.append(field.empty() ? "" : "\n").append(value);
        return {};
    };
}

std::optional<std::string> PatternProblem(std::string_view value) {
    // Patterns are stored joined by line breaks, so one that contained a break would be read back
    // as two.
    if (value.find('\n') != std::string_view::npos) {
        return "a pattern is one line";
    }
    if (std::optional<std::string> error = RunScope::PatternError(value)) {
        return "no regular expression: " + *error;
    }
    // Tested apart from the syntax: an empty pattern would make --include let every link pass and
    // --exclude refuse every link.
    return value.empty() ? std::optional<std::string>("an empty pattern matches every URL")
                         : std::nullopt;
}

std::optional<std::string> HeaderProblem(std::string_view value) {
    std::optional<std::string> error = HeaderLineError(value);
    return error ? std::optional<std::string>("\"" + std::string(value) + "\" " + *error)
                 : std::nullopt;
}

// Stored lines as the help shows them: one after the other, header values
// masked, as they may be passwords.
std::string ShownLines(std::string_view lines, bool masked) {
    std::string shown;
    while (!lines.empty()) {
        // find gives npos for the last line, and the minimum turns that into the rest of the text.
        size_t end = std::min(lines.find('\n'), lines.size());
        std::string_view line = lines.substr(0, end);
        if (masked) {
            // Keeps the name and its colon, so "X-Key: abc" is shown as "X-Key: ****". In a line
            // without a colon, npos + 1 wraps round to 0 and nothing of the line is shown but the
            // asterisks.
            line = line.substr(0, line.find(':') + 1);
        }
        shown.append(shown.empty() ? "" : " ").append(line).append(masked ? " ****" : "");
        // The last line has no break after it to skip; without the minimum, the prefix would be
        // one longer than the view.
        lines.remove_prefix(std::min(end + 1, lines.size()));
    }
    return shown;
}

// The closures keep references to s, o and action, so the table must not outlive them. The
// defaults for the help are taken from s and o at this moment, before any option has been applied,
// and do not follow later changes.
std::vector<Option> MakeOptions(JobSettings& s, BatchOptions& o, CommandLineAction& action) {
    // For options that replace the run by something else: the closure changes the caller's action,
    // which ParseCommandLine looks at after each option.
    auto set = [&action](CommandLineAction wanted) {
        return [&action, wanted](std::string_view, bool) -> std::string {
            action = wanted;
            return {};
        };
    };
    // The order of the entries is the order of the help, and an entry without a section belongs to
    // the heading above it. A flag without a negation, such as --sitemap or --cache-private, can
    // be turned on from the command line but not off. --no-parent is a full name of its own, not
    // the negation of another option.
    return {
        {"Origin and output", "url", "URL", "",
         "start URL (http, https, ftp, gopher or file), or the path of a local file", "",
         Text(o.startUrl)},
        {"", "project", "FILE", "", "project file listing URLs grouped by server", "",
         Text(o.projectFile)},
        {"", "dest", "FILE", "",
         "destination flat file, required; \".vff\" is added to a name without extension; an "
         "existing file is replaced once the run has converted a document",
         "", Text(s.destination)},
        {"", "deffile", "FILE", "", "definition file named in the flat file's header", s.deffile,
         Text(s.deffile)},
        {"", "log", "FILE", "", "run log, written anew by each run; empty for none", s.logfile,
         Text(s.logfile)},
        {"", "failed-project", "", "",
         "write a project file of the URLs that failed, to retry them with --project", "off",
         [&o](std::string_view, bool) -> std::string {
             // The closure can ignore its arguments: a flag without a negation is only ever
             // applied as turned on.
             o.writeFailedProject = true;
             return {};
         }},
        {"Bounds", "depth", "N", "", "levels of links to follow, 0 to 250", std::to_string(s.depth),
         Number(s.depth, 0, kMaxDepth, IdMaxDepth)},
        {"", "max-docs", "N", "", "most documents in one run, 1 to 65535",
         std::to_string(s.max_docs), Number(s.max_docs, 1, kMaxDocsLimit, IdNumberRange)},
        {"", "max-output-size", "KB", "",
         "largest destination size in kilobytes, 1 to 2000000; no single transfer may receive "
         "more",
         std::to_string(s.max_output_size),
         Number(s.max_output_size, 1, kMaxOutputSizeKB, IdMaxSizeRange)},
        {"", "follow", "", "no-follow", "follow the links found in documents", OnOff(s.expansion),
         Flag(s.expansion)},
        {"", "image-links", "", "no-image-links", "also retrieve links to images",
         OnOff(s.image_links), Flag(s.image_links)},
        {"", "inline-images", "", "no-inline-images",
         "retrieve inline images and place them beside the flat file", OnOff(s.get_inline_images),
         Flag(s.get_inline_images)},
        {"", "ascii-fallback", "", "no-ascii-fallback",
         "write the characters that Windows-1252 lacks as readable stand-ins (\"a\" for an "
         "\"a\" with a macron, \"?\" where there is none), for viewers that know only "
         "Windows-1252, instead of as their Unicode numbers",
         OnOff(s.ascii_fallback), Flag(s.ascii_fallback)},
        {"", "any-host", "", "origin-host-only",
         "follow links to any server, not only to those of the start URLs",
         OnOff(s.origin_host_only == 0), Flag(s.origin_host_only, true)},
        {"", "no-parent", "", "",
         "follow links only below the directory of each start URL (inline images may come from "
         "anywhere on the servers)",
         OnOff(s.no_parent), Flag(s.no_parent)},
        {"", "sitemap", "", "",
         "also list the URLs of the start URLs' servers' sitemaps (those their robots files "
         "name, and /sitemap.xml), within the same bounds",
         OnOff(s.sitemap), Flag(s.sitemap)},
        {"", "include", "REGEX", "",
         "follow only links whose URL contains a match of one of these regular expressions "
         "(ECMAScript); repeatable",
         ShownLines(s.include, false), Lines(s.include, PatternProblem)},
        {"", "exclude", "REGEX", "",
         "follow no link whose URL contains a match of one of these; repeatable",
         ShownLines(s.exclude, false), Lines(s.exclude, PatternProblem)},
        {"Politeness and network", "seconds", "N", "",
         "pause between the end of one request to a server and the start of the next (pages, "
         "robots files, images and redirections alike), 0 to 65535; a longer Crawl-delay of the "
         "server's robots file counts instead",
         std::to_string(s.seconds), Number(s.seconds, 0, kMaxSeconds, IdSecondsRange)},
        {"", "parallel", "N", "",
         "documents fetched at the same time, never two at once from one server, each server "
         "with its own pause; the flat file is the same whatever N, 1 to 32",
         std::to_string(s.parallel), Count(s.parallel, 1, kMaxParallel)},
        {"", "connections-per-server", "N", "",
         "connections to one server at the same time while its pause is 0 (for a server of your "
         "own), 1 to 16; with a pause above 0 there is one",
         std::to_string(s.connections_per_server),
         Count(s.connections_per_server, 1, kMaxConnectionsPerServer)},
        {"", "timeout", "SECONDS", "",
         "give up a transfer that receives nothing for this long; 0 for never",
         std::to_string(o.timeoutSeconds), Seconds(o.timeoutSeconds)},
        {"", "transfer-timeout", "SECONDS", "",
         "give up a transfer that has not ended after this long, however slowly data keeps "
         "coming; 0 for never",
         std::to_string(s.transfer_timeout), Seconds(s.transfer_timeout)},
        {"", "proxy", "HOST:PORT", "",
         "HTTP proxy for http and https URLs (https through CONNECT); empty for none", s.http_proxy,
         Text(s.http_proxy)},
        {"", "ca-file", "FILE", "",
         "CA certificates (PEM) trusted for https besides the system's, for sites with a private "
         "CA; empty for none",
         s.ca_file, Text(s.ca_file)},
        {"", "email", "ADDRESS", "", "your e-mail address, the password of anonymous FTP", s.email,
         Text(s.email)},
        {"", "cookies", "FILE", "",
         "cookies.txt file (Netscape format, as browsers' exporters, curl and wget write it) "
         "whose cookies go to the servers they belong to; empty for none",
         s.cookies, Text(s.cookies)},
        {"", "header", "\"NAME: VALUE\"", "",
         "a header line sent with every HTTP request, for a site behind a login; repeatable",
         ShownLines(s.headers, true), Lines(s.headers, HeaderProblem)},
        {"", "browser", "FILE", "",
         "browser that the flat file's links to documents not retrieved start", s.browser,
         Text(s.browser)},
        {"Cache", "cache", "", "no-cache",
         "keep what is fetched in a cache file beside the flat file (DEST.cache), for --update "
         "and --resume",
         OnOff(s.cache), Flag(s.cache)},
        {"", "cache-size", "MB", "",
         "largest size of the cache in megabytes, 1 to 1000000; 0 for twice --max-output-size",
         s.cache_size ? std::to_string(s.cache_size) : "twice --max-output-size",
         Count(s.cache_size, 0, kMaxCacheSizeMB)},
        {"", "cache-private", "", "",
         "also keep the answers to requests that carried a cookie or a --header line (kept in "
         "the cache file, readable by whoever may read it)",
         OnOff(s.cache_private), Flag(s.cache_private)},
        {"", "update", "", "",
         "gather the same URL or project into the same destination again, asking the servers "
         "only whether what the cache holds changed; the flat file is written anew, as a fresh "
         "gather of the site as it is now would write it",
         "off", Flag(s.update)},
        {"", "max-age", "SECONDS", "",
         "with --update: ask nothing of documents fetched less than this long ago; 0 asks of "
         "all",
         "0", Count(s.max_age, 0, kMaxMaxAge)},
        {"", "resume", "", "",
         "go on with the last run into DEST that did not finish (killed, cancelled, stopped), "
         "taking what it fetched from the cache; without one, gather anew (or --update)",
         "off", Flag(s.resume)},
        {"Running", "attend", "", "",
         "attended run: questions are asked on the terminal instead of answered No", "off",
         [&o](std::string_view, bool) -> std::string {
             // Recorded in the batch options only; ParseCommandLine copies it to settings.attend
             // once all arguments are read.
             o.attended = true;
             return {};
         }},
        {"", "help", "", "", "show this help and exit", "", set(CommandLineAction::Help)},
        {"", "version", "", "", "show the version and exit", "", set(CommandLineAction::Version)},
    };
}

// Splits "--name=value" and "--name"; the value is then none.
struct Argument {
    std::string_view name;
    // None and empty differ: "--proxy" leaves the value to the next argument, while "--proxy="
    // gives an empty one, which clears a stored proxy.
    std::optional<std::string_view> value;
};

std::optional<Argument> SplitArgument(std::string_view text) {
    // A bare "--" is refused like any word without dashes, as no option takes positional
    // arguments.
    if (!text.starts_with("--") || text.size() == 2) {
        return std::nullopt;
    }
    text.remove_prefix(2);
    size_t equals = text.find('=');
    if (equals == text.npos) {
        return Argument{text, std::nullopt};
    }
    return Argument{text.substr(0, equals), text.substr(equals + 1)};
}

CommandLine UsageError(std::string error) {
    return {CommandLineAction::UsageError, std::move(error)};
}

CommandLine CheckRequired(const BatchOptions& options, const JobSettings& settings) {
    // The two sides are equal when both are missing and also when both are given, so this one test
    // demands exactly one of them.
    if (options.startUrl.empty() == options.projectFile.empty()) {
        return UsageError("give either --url or --project");
    }
    if (settings.destination.empty()) {
        return UsageError("--dest is required");
    }
    // These tests look at the final settings, not at the arguments, so it does not matter in what
    // order the options came or whether a value was there before. When both options are on, the
    // message names --update.
    if (settings.cache == 0 && (settings.update || settings.resume)) {
        return UsageError(std::string(settings.update ? "--update" : "--resume") +
                          " needs the cache, which --no-cache turns off");
    }
    // An age of 0 is the same as none given and passes without --update. --resume is accepted as
    // well.
    if (settings.max_age != 0 && !settings.update && !settings.resume) {
        return UsageError("--max-age is for --update");
    }
    return {};
}

// Appends text to out, wrapped at kHelpWidth, continuation lines indented to
// kHelpColumn.
void AppendWrapped(std::string& out, size_t column, std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        end = end == text.npos ? text.size() : end;
        std::string_view word = text.substr(at, end - at);
        // The 1 stands for the blank before the word: from column 70 a word of 8 letters just
        // fits, as 70 + 1 + 8 is 79, and one of 9 goes to the next line. At kHelpColumn itself
        // neither branch applies, so a word too long for any line is written whole instead of
        // breaking for ever more.
        if (column > kHelpColumn && column + 1 + word.size() > kHelpWidth) {
            out += "\n" + std::string(kHelpColumn, ' ');
            column = kHelpColumn;
        } else if (column > kHelpColumn) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        // Steps over the blank. After the last word this lies one past the end of the text, which
        // ends the loop.
        at = end + 1;
    }
    out += '\n';
}

}  // namespace

// Options are applied one by one as they are read, so the last use of a single-valued option wins.
// On an error, settings and options keep what the arguments before it have set; the caller should
// use them only when the returned action is to run.
CommandLine ParseCommandLine(int argc, const char* const* argv, JobSettings& settings,
                             BatchOptions& options) {
    CommandLineAction action = CommandLineAction::Run;
    std::vector<Option> table = MakeOptions(settings, options, action);
    for (int i = 1; i < argc; ++i) {
        std::optional<Argument> argument = SplitArgument(argv[i]);
        if (!argument) {
            return UsageError("unexpected argument '" + std::string(argv[i]) + "'");
        }
        const Option* option = nullptr;
        bool on = true;
        for (const Option& candidate : table) {
            // The test for an empty negation matters for an argument like "--=x", whose name is
            // empty: without it, that name would match every option that has no negation.
            if (argument->name == candidate.name ||
                (!candidate.negation.empty() && argument->name == candidate.negation)) {
                option = &candidate;
                // False only when the argument matched by the negation, as --no-follow does for
                // --follow.
                on = argument->name == candidate.name;
            }
        }
        // Built from the name as typed, so errors about a negation name the negation.
        std::string name = "--" + std::string(argument->name);
        if (!option) {
            return UsageError("unknown option '" + name + "'");
        }
        std::string_view value;
        if (option->valueName.empty()) {
            if (argument->value) {
                return UsageError(name + " takes no value");
            }
        } else if (argument->value) {
            value = *argument->value;
        } else if (i + 1 < argc) {
            // Advancing i keeps the loop from reading the value as an option. The argument is
            // taken as it stands, even when it begins with dashes.
            value = argv[++i];
        } else {
            return UsageError(name + " needs a value (" + std::string(option->valueName) + ")");
        }
        if (std::string error = option->apply(value, on); !error.empty()) {
            return UsageError(name + ": " + error);
        }
        // --help and --version end the parsing here, so later arguments are not looked at and a
        // missing --dest is no error. A mistake before them is still reported.
        if (action != CommandLineAction::Run) {
            return {action, {}};
        }
    }
    // Written in either case, so an attend value already in the settings does not count: only
    // --attend makes an attended run.
    settings.attend = options.attended ? 1 : 0;
    // Comes after the loop so that it works on the values all options have left, whatever their
    // order.
    ApplyExpansionRule(settings);
    return CheckRequired(options, settings);
}

std::string UsageSynopsis() {
    return "usage: gtrx32 (--url URL | --project FILE) --dest FILE [options]";
}

std::string UsageText(const JobSettings& defaults) {
    // A copy, because the table's closures need settings they could write to; none of them is
    // called here.
    JobSettings settings = defaults;
    // Defaults that live in BatchOptions, such as the one of --timeout, are shown from this fresh
    // object and not from the settings passed in.
    BatchOptions options;
    CommandLineAction action = CommandLineAction::Run;
    std::string out = UsageSynopsis() +
                      "\n\nGathers the documents at URL, or those a project file lists, and the "
                      "documents\nthey link to within the bounds below, politely, into one Varox "
                      "Flat File.\n";
    for (const Option& option : MakeOptions(settings, options, action)) {
        if (!option.section.empty()) {
            out += "\n" + std::string(option.section) + ":\n";
        }
        std::string names = "  --" + std::string(option.name);
        if (!option.valueName.empty()) {
            names += " " + std::string(option.valueName);
        }
        if (!option.negation.empty()) {
            names += ", --" + std::string(option.negation);
        }
        out += names;
        size_t column = names.size();
        // Names of up to 28 characters share a line with their help and leave at least two blanks
        // before it. "  --follow, --no-follow" has 23 and gets 7 blanks; "  --image-links,
        // --no-image-links" has 33, so its help starts on the next line, and column 0 gives that
        // line the full indent.
        if (column + 1 >= kHelpColumn) {
            out += "\n";
            column = 0;
        }
        out += std::string(kHelpColumn - column, ' ');
        std::string help(option.help);
        // An option without a default, or whose setting is empty, gets no default note.
        if (!option.shown.empty()) {
            help += " (default: " + option.shown + ")";
        }
        AppendWrapped(out, kHelpColumn, help);
    }
    // This text does not pass through AppendWrapped, so its lines must be broken by hand when it
    // is edited.
    out +=
        "\nDefaults are the stored settings of the program (in $XDG_CONFIG_HOME/Varox/\n"
        "WWWGatherix.conf, else ~/.config/...) where they are set; options override them\n"
        "for this run and are not saved.\n"
        "\nLinks are followed as a browser resolves them, and --include and --exclude are\n"
        "matched against URLs in their normal form (scheme and server in small letters,\n"
        "no default port, no \".\" or \"..\" segments, unreserved characters unescaped).\n"
        "Every request to a server waits for the pause after the end of the one before.\n"
        "\nExample: one version of a product's manual, and nothing above it:\n"
        "  gtrx32 --url https://docs.example.org/product/v2/ --no-parent --dest v2.vff \\\n"
        "         --max-docs 5000 --max-output-size 200000 --seconds 2\n"
        "\nProgress goes to standard error. Ctrl-C cancels the run, which still completes\n"
        "its log and output files; a second Ctrl-C quits at once. SIGTERM and SIGHUP\n"
        "stop it: the log is completed, the previous output is kept.\n"
        "\nExit status: 0 when every listed URL was retrieved and written; 1 when nothing\n"
        "was converted, the run could not start or an error ended it; 2 for a usage\n"
        "error; 3 when the output or the log could not be written (the previous output\n"
        "is kept); 4 when some URLs failed, put nothing into the flat file or were left\n"
        "by --max-output-size, or the run was cancelled; 5 when SIGTERM or SIGHUP\n"
        "stopped it (the previous output is kept).\n";
    return out;
}

}  // namespace gtrx
