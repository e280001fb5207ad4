/*
 * Feeds argument lists to ParseCommandLine and checks the action, the error text and the two
 * places where values land: the job settings, which start from stored values, and the batch
 * options. Parse() builds the argument vector and bundles the results for each test. The last test
 * checks the help text, which is made from a settings object so that it can show the defaults in
 * force.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace gtrx {
namespace {

struct Parsed {
    CommandLine commandLine;
    JobSettings settings;
    BatchOptions options;
};

// The settings come in by value and the parser writes over that copy, so a test can pass the same
// stored settings to several calls and each starts from the same values.
Parsed Parse(std::vector<const char*> arguments, JobSettings settings = JobSettings()) {
    // The parser takes main()'s form, with the program name first. Without it, the first real
    // argument would stand in the name's place.
    arguments.insert(arguments.begin(), "gtrx32");
    Parsed parsed{{}, settings, {}};
    parsed.commandLine = ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(),
                                          parsed.settings, parsed.options);
    return parsed;
}

TEST(ParseCommandLineTest, OptionsSetTheSettingsOverTheStoredOnes) {
    JobSettings stored;
    // These three stored values end in different ways: seconds stays at 30 because no option names
    // it, logfile is emptied by an explicit empty value, and attend drops to 0 because --attend is
    // absent.
    stored.seconds = 30;
    stored.logfile = "/stored.log";
    stored.attend = 1;
    // The list mixes the two spellings, \"--name value\" and \"--name=value\", to show that both
    // reach the same settings. The empty string after --log is a value in its own right, not a
    // missing one.
    Parsed p = Parse({"--url",
                      "http://h/",
                      "--dest=out.vff",
                      "--depth",
                      "3",
                      "--max-docs=7",
                      "--max-output-size",
                      "64",
                      "--no-inline-images",
                      "--any-host",
                      "--log",
                      "",
                      "--proxy",
                      "p:3128",
                      "--timeout",
                      "5",
                      "--transfer-timeout=0",
                      "--failed-project",
                      "--ca-file",
                      "/etc/ca.pem",
                      "--ascii-fallback"},
                     stored);
    // An assertion rather than an expectation, since the checks below mean little after a usage
    // error; the parser's message is printed to show which argument it refused.
    ASSERT_EQ(p.commandLine.action, CommandLineAction::Run) << p.commandLine.error;
    EXPECT_EQ(p.options.startUrl, "http://h/");
    EXPECT_EQ(p.settings.destination, "out.vff");
    EXPECT_EQ(p.settings.depth, 3);
    EXPECT_EQ(p.settings.max_docs, 7u);
    EXPECT_EQ(p.settings.max_output_size, 64u);
    EXPECT_EQ(p.settings.get_inline_images, 0u);
    EXPECT_EQ(p.settings.origin_host_only, 0u);
    EXPECT_EQ(p.settings.logfile, "");
    EXPECT_EQ(p.settings.http_proxy, "p:3128");
    EXPECT_EQ(p.settings.ca_file, "/etc/ca.pem");
    EXPECT_EQ(p.settings.ascii_fallback, 1u);
    EXPECT_EQ(p.settings.seconds, 30u);  // stored, not overridden
    EXPECT_EQ(p.settings.attend, 0u);    // unattended without --attend
    // The two timeouts land in different places: --timeout in the batch options and
    // --transfer-timeout in the job settings.
    EXPECT_EQ(p.options.timeoutSeconds, 5u);
    EXPECT_EQ(p.settings.transfer_timeout, 0u);  // no limit
    EXPECT_TRUE(p.options.writeFailedProject);
    EXPECT_FALSE(p.options.attended);
}

TEST(ParseCommandLineTest, FlagPairsAndTheExpansionRule) {
    // --image-links stands after both --no-image-links and --no-follow, yet ends up off. So the
    // rule for not following links overrides the order of the options instead of taking part in
    // it.
    Parsed p = Parse({"--project", "p.txt", "--dest", "d", "--any-host", "--no-follow", "--attend",
                      "--no-image-links", "--image-links"});
    ASSERT_EQ(p.commandLine.action, CommandLineAction::Run) << p.commandLine.error;
    EXPECT_EQ(p.options.projectFile, "p.txt");
    EXPECT_EQ(p.settings.expansion, 0u);
    EXPECT_EQ(p.settings.image_links, 0u);       // not following links: no image links
    EXPECT_EQ(p.settings.origin_host_only, 1u);  // ... and the origin host only
    EXPECT_EQ(p.settings.attend, 1u);

    // Without --no-follow only the order counts: --origin-host-only sets 1, then --any-host sets
    // it back to 0.
    Parsed again = Parse({"--url", "http://h/", "--dest", "d", "--origin-host-only", "--any-host"});
    EXPECT_EQ(again.settings.origin_host_only, 0u);  // the later option wins
}

TEST(ParseCommandLineTest, UsageErrorsSayWhatIsWrong) {
    // Each row pairs an argument list with the full message expected. Several rows, such as
    // --depth 251, give neither a start URL nor a destination and still expect the message about
    // the value, so a bad value must be reported ahead of a missing option. Numbers such as 251,
    // 0, 65536 and 1000001 lie one step outside the allowed range. The -1 after --depth must be
    // read as its value, not as an unknown option.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{}, "give either --url or --project"},
        {{"--url", "http://h/", "--project", "p", "--dest", "d"}, "give either --url or --project"},
        {{"--url", "http://h/"}, "--dest is required"},
        {{"--url", "http://h/", "--dest", "d", "--bogus"}, "unknown option '--bogus'"},
        {{"--url", "http://h/", "--dest", "d", "extra"}, "unexpected argument 'extra'"},
        {{"--url"}, "--url needs a value (URL)"},
        {{"--attend=yes"}, "--attend takes no value"},
        {{"--depth", "251"}, "--depth: Maximum depth is 250"},
        {{"--depth", "-1"}, "--depth: Maximum depth is 250"},
        {{"--max-docs", "0"}, "--max-docs: Number must be in the range [1...65535]"},
        {{"--max-docs", "65536"}, "--max-docs: Number must be in the range [1...65535]"},
        {{"--max-output-size", "12k"},
         "--max-output-size: Maximum size must be in range "
         "[1..2,000,000]"},
        {{"--seconds", "70000"}, "--seconds: Must be a number between 0 and 65535"},
        {{"--timeout", "soon"}, "--timeout: must be a number of seconds from 0 to 86400"},
        {{"--include", "(v2"},
         "--include: no regular expression: \"(v2\": Mismatched '(' and ')' in regular expression"},
        {{"--exclude", ""}, "--exclude: an empty pattern matches every URL"},
        {{"--header", "X-A: 1\r\nX-Injected: 2"},
         "--header: \"X-A: 1\r\nX-Injected: 2\" holds a control character (a line end, say)"},
        {{"--header", "Bad Name: x"},
         "--header: \"Bad Name: x\" has a name that is no HTTP header name: \"Bad Name\""},
        {{"--header", "novalue"}, "--header: \"novalue\" is no header line \"Name: value\""},
        {{"--url", "http://h/", "--dest", "d", "--update", "--no-cache"},
         "--update needs the cache, which --no-cache turns off"},
        {{"--url", "http://h/", "--dest", "d", "--no-cache", "--resume"},
         "--resume needs the cache, which --no-cache turns off"},
        {{"--url", "http://h/", "--dest", "d", "--max-age", "60"}, "--max-age is for --update"},
        {{"--cache-size", "1000001"}, "--cache-size: must be a number from 0 to 1000000"},
    };
    // The expected message is printed when a check fails, which tells the rows apart.
    for (const auto& [arguments, error] : cases) {
        Parsed p = Parse(arguments);
        EXPECT_EQ(p.commandLine.action, CommandLineAction::UsageError) << error;
        EXPECT_EQ(p.commandLine.error, error);
    }
}

// A repeated option adds a line; its first use replaces the stored lines.
TEST(ParseCommandLineTest, ScopeCookiesAndHeaderOptions) {
    // Both stored values must vanish from the first parse, which names their options, and survive
    // the second, which does not.
    JobSettings stored;
    stored.exclude = "stored";
    stored.headers = "X-Stored: 1";
    Parsed p = Parse({"--url", "http://h/", "--dest", "d", "--no-parent", "--sitemap", "--include",
                      "/v2/", "--include=\\.html$", "--exclude", "\\?print=", "--cookies", "c.txt",
                      "--header", "Authorization: Bearer abc", "--header", "X-Site:\tb"},
                     stored);
    ASSERT_EQ(p.commandLine.action, CommandLineAction::Run) << p.commandLine.error;
    EXPECT_EQ(p.settings.no_parent, 1u);
    EXPECT_EQ(p.settings.sitemap, 1u);
    // The first --include gives \"/v2/\" and the second appends a line break and its own pattern,
    // so one string holds both in the order given.
    EXPECT_EQ(p.settings.include, "/v2/\n\\.html$");
    EXPECT_EQ(p.settings.exclude, "\\?print=");
    EXPECT_EQ(p.settings.cookies, "c.txt");
    // The tab in the second header is kept, although the line ends in the usage error cases are
    // refused as control characters.
    EXPECT_EQ(p.settings.headers, "Authorization: Bearer abc\nX-Site:\tb");

    Parsed kept = Parse({"--url", "http://h/", "--dest", "d"}, stored);
    EXPECT_EQ(kept.settings.exclude, "stored");
    EXPECT_EQ(kept.settings.headers, "X-Stored: 1");
}

TEST(ParseCommandLineTest, CacheOptions) {
    JobSettings stored;
    // A stored value other than 0 shows that \"--cache-size 0\" really sets the size; with 0
    // stored, an ignored option would pass unnoticed.
    stored.cache_size = 50;
    Parsed p = Parse({"--url", "http://h/", "--dest", "d", "--update", "--max-age=3600", "--resume",
                      "--cache-size", "0", "--cache-private"},
                     stored);
    ASSERT_EQ(p.commandLine.action, CommandLineAction::Run) << p.commandLine.error;
    EXPECT_EQ(p.settings.update, 1u);
    EXPECT_EQ(p.settings.max_age, 3600u);
    EXPECT_EQ(p.settings.resume, 1u);
    EXPECT_EQ(p.settings.cache_size, 0u);
    EXPECT_EQ(p.settings.cache_private, 1u);
    // --no-cache gets a parse of its own because together with --update or --resume it is a usage
    // error.
    EXPECT_EQ(Parse({"--url", "http://h/", "--dest", "d", "--no-cache"}).settings.cache, 0u);
}

TEST(ParseCommandLineTest, HelpAndVersionNeedNothingElse) {
    // The first call has no other option and the second lacks a start URL, which would be a usage
    // error in a normal run. Both must be accepted before the required options are checked.
    EXPECT_EQ(Parse({"--help"}).commandLine.action, CommandLineAction::Help);
    EXPECT_EQ(Parse({"--dest", "d", "--version"}).commandLine.action, CommandLineAction::Version);
}

TEST(UsageTextTest, ListsEveryOptionWithTheCurrentDefaults) {
    // Values set here, 42 and cache:8080, must turn up in the text, which fails if the help prints
    // fixed defaults instead of the settings it is given.
    JobSettings defaults;
    defaults.seconds = 42;
    defaults.http_proxy = "cache:8080";
    std::string help = UsageText(defaults);
    for (const char* option : {"--url URL",
                               "--project FILE",
                               "--dest FILE",
                               "--deffile FILE",
                               "--log FILE",
                               "--failed-project",
                               "--depth N",
                               "--max-docs N",
                               "--max-output-size KB",
                               "--follow, --no-follow",
                               "--image-links, --no-image-links",
                               "--inline-images, --no-inline-images",
                               "--ascii-fallback, --no-ascii-fallback",
                               "--any-host, --origin-host-only",
                               "--seconds N",
                               "--timeout SECONDS",
                               "--proxy HOST:PORT",
                               "--ca-file FILE",
                               "--email ADDRESS",
                               "--browser FILE",
                               "--cache, --no-cache",
                               "--cache-size MB",
                               "--cache-private",
                               "--update",
                               "--max-age SECONDS",
                               "--resume",
                               "--attend",
                               "--help",
                               "--version",
                               "(default: 42)",
                               "(default: cache:8080)",
                               "(default: 60)",
                               "Exit status"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    // Walks the text from one line break to the next. For \"ab\\ncd\\n\" start and end are 0 and
    // 2, then 3 and 5, so end - start is the line's length without its break. At most 79
    // characters keeps a line within an 80-column terminal.
    for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos;
         start = end + 1) {
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    }
}

}  // namespace
}  // namespace gtrx
