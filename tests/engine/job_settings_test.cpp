/*
 * Checks how job settings are read from a settings file, limited to their ranges and written back,
 * along with the helpers that supply default paths. The fixture points a SettingsStore at a
 * temporary directory, so a test can plant the file's text and load it, or save a record and
 * compare the file's exact text. Loading and saving are not mirror images: loading limits numbers
 * and fills in defaults, while saving raises a short pause in the caller's record and drops empty
 * texts. The log file tests change the process environment and put it back after each case.
 */
#include "engine/job_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>

#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

// GoogleTest builds a new fixture for each test, so each starts with its own directory and no
// settings file until storeHolds() or a save makes one.
class JobSettingsTest : public testing::Test {
  protected:
    // Plants the file's raw text without going through SaveJobSettings, so a test can hold values
    // that saving would not write, such as "depth=none".
    void storeHolds(const std::string& lines) {
        std::filesystem::create_directories(dir.path() + "/Varox");
        test::WriteFile(storePath(), lines);
    }
    std::string storePath() const { return dir.path() + "/Varox/WWWGatherix.conf"; }
    // Starts from a new record, so nothing from an earlier load can hide a field that loading
    // failed to set. The result is dropped here; the test of the defaults checks it.
    JobSettings load() {
        JobSettings settings;
        LoadJobSettings(settings, store);
        return settings;
    }

    // dir must stay declared before store: members are initialised in this order, and store is
    // built from dir's path.
    test::TempDir dir;
    platform::SettingsStore store{dir.path()};
};

TEST_F(JobSettingsTest, MissingOrEmptyKeyGivesTheDefaults) {
    // The pass without a file has to come first, since the second one creates it and nothing
    // removes it in between.
    for (bool keyExists : {false, true}) {
        if (keyExists) {
            // An empty file still counts as present: loading returns true, yet gives the same
            // defaults as no file.
            storeHolds("");
        }
        JobSettings settings;
        // Values that differ from the defaults, to show that loading resets the whole record, even
        // destination, which saving does not store.
        settings.depth = 3;
        settings.destination = "left over";
        EXPECT_EQ(LoadJobSettings(settings, store), keyExists);
        EXPECT_EQ(settings.expansion, 1u);
        EXPECT_EQ(settings.image_links, 1u);
        EXPECT_EQ(settings.get_inline_images, 1u);
        EXPECT_EQ(settings.origin_host_only, 1u);
        EXPECT_EQ(settings.attend, 1u);
        EXPECT_EQ(settings.depth, 250);
        EXPECT_EQ(settings.max_output_size, 1024u);
        EXPECT_EQ(settings.max_docs, 100u);
        EXPECT_EQ(settings.seconds, 15u);
        EXPECT_EQ(settings.destination, "");
        EXPECT_EQ(settings.browser, "");
        EXPECT_EQ(settings.http_proxy, "");
        EXPECT_EQ(settings.email, PlaceholderEmail);
        EXPECT_EQ(settings.deffile, ProgramFile("default.def"));
        EXPECT_EQ(settings.logfile, DefaultLogFile());
    }
}

struct LoadCase {
    const char* stored;
    std::function<uint32_t(const JobSettings&)> field;
    uint32_t expected;
};

TEST_F(JobSettingsTest, StoredNumbersAndFlagsAreClampedAsTheyLoad) {
    // The braces refuse a narrowing conversion, so this compiles only while depth is an unsigned
    // type that fits in 32 bits.
    auto depth = [](const JobSettings& s) { return uint32_t{s.depth}; };
    auto maxDocs = [](const JobSettings& s) { return s.max_docs; };
    auto maxOutput = [](const JobSettings& s) { return s.max_output_size; };
    auto seconds = [](const JobSettings& s) { return s.seconds; };
    auto expansion = [](const JobSettings& s) { return s.expansion; };
    auto imageLinks = [](const JobSettings& s) { return s.image_links; };
    // The file holds the opposite of this field: connect_any=1 loads as origin_host_only 0. With
    // expansion=0 the field is 1 whatever connect_any says.
    auto originOnly = [](const JobSettings& s) { return s.origin_host_only; };
    auto attend = [](const JobSettings& s) { return s.attend; };
    auto fallback = [](const JobSettings& s) { return s.ascii_fallback; };
    auto transferTimeout = [](const JobSettings& s) { return s.transfer_timeout; };
    auto parallel = [](const JobSettings& s) { return s.parallel; };
    auto connections = [](const JobSettings& s) { return s.connections_per_server; };
    auto cache = [](const JobSettings& s) { return s.cache; };
    auto cacheSize = [](const JobSettings& s) { return s.cache_size; };
    auto cachePrivate = [](const JobSettings& s) { return s.cache_private; };
    // Numbers may have leading blanks and a plus sign and end at the first other character, so "
    // 12x" gives 12. Negative values and text without digits give the default; values too large
    // give the maximum, even 4294967297, which would wrap to 1 in 32 bits. Zero gives the default
    // for max_docs, seconds and parallel, but is a value of its own for depth, transfer_timeout
    // and cache_size. A flag that is neither 0 nor 1 keeps its default, be that 1 (expansion=no)
    // or 0 (ascii_fallback=yes).
    const LoadCase cases[] = {
        {"depth=300", depth, 250},
        {"depth=-1", depth, 250},
        {"depth=0", depth, 0},
        {"depth=+7", depth, 7},
        {"depth=  12x", depth, 12},
        {"depth=99999999999999999999", depth, 250},
        {"depth=none", depth, 250},
        {"max_docs=0", maxDocs, 100},
        {"max_docs=70000", maxDocs, 65535},
        {"max_docs=12abc", maxDocs, 12},
        {"max_docs=\t 40", maxDocs, 40},
        {"max_docs=-5", maxDocs, 100},
        {"max_docs=4294967297", maxDocs, 65535},
        {"max_output_size=3000000", maxOutput, 2000000},
        {"max_output_size=junk", maxOutput, 1024},
        {"seconds=5", seconds, 5},
        {"seconds=0", seconds, 15},
        {"seconds=65536", seconds, 65535},
        {"parallel=0", parallel, 4},
        {"parallel=1", parallel, 1},
        {"parallel=500", parallel, 32},
        {"connections_per_server=5", connections, 5},
        {"connections_per_server=99", connections, 16},
        {"expansion=no", expansion, 1},
        {"expansion=0", expansion, 0},
        {"expansion=0\nconnect_any=1\nimage_links=1", originOnly, 1},
        {"expansion=0\nconnect_any=1\nimage_links=1", imageLinks, 0},
        {"connect_any=1", originOnly, 0},
        {"connect_any=yes", originOnly, 1},
        {"image_links=0", imageLinks, 0},
        {"attend=0", attend, 0},
        {"attend=", attend, 1},
        {"ascii_fallback=1", fallback, 1},
        {"ascii_fallback=yes", fallback, 0},
        {"transfer_timeout=0", transferTimeout, 0},  // no limit
        {"transfer_timeout=90000", transferTimeout, 86400},
        {"transfer_timeout=-3", transferTimeout, 600},
        {"transfer_timeout=soon", transferTimeout, 600},
        {"cache=0", cache, 0},
        {"cache=off", cache, 1},
        {"cache_size=0", cacheSize, 0},  // twice the output limit
        {"cache_size=5000000", cacheSize, 1000000},
        {"cache_private=1", cachePrivate, 1},
    };
    for (const auto& c : cases) {
        storeHolds(std::string(c.stored) + "\n");
        EXPECT_EQ(c.field(load()), c.expected) << c.stored;
    }
}

TEST_F(JobSettingsTest, PresentTextsReplaceTheirFieldsEvenWhenEmpty) {
    // A key with nothing after the equals sign differs from a missing key: logfile becomes empty,
    // while deffile, not listed here, keeps its default.
    storeHolds(
        "logfile=\nbrowser=/usr/bin/lynx\nemail=me@example.org\nhttp_proxy=p:3128\n"
        "ca_file=/etc/private-ca.pem\n");
    JobSettings settings = load();
    EXPECT_EQ(settings.logfile, "");
    EXPECT_EQ(settings.browser, "/usr/bin/lynx");
    EXPECT_EQ(settings.email, "me@example.org");
    EXPECT_EQ(settings.http_proxy, "p:3128");
    EXPECT_EQ(settings.ca_file, "/etc/private-ca.pem");
    EXPECT_EQ(settings.deffile, ProgramFile("default.def"));
}

TEST_F(JobSettingsTest, SaveWritesTheStoredFormsAndRaisesShortPauses) {
    JobSettings settings = DefaultJobSettings();
    // Below the 15 that saving enforces. Loading accepts a stored 5 as it is, so the limit is
    // applied on saving only.
    settings.seconds = 5;
    settings.origin_host_only = 0;
    settings.depth = 0;
    settings.logfile = "";
    settings.deffile = "/d/x.def";
    settings.browser = "";
    settings.email = "me@example.org";
    settings.ca_file = "/etc/private-ca.pem";
    settings.destination = "/never/stored.vff";
    settings.no_parent = 1;
    // Holds a line feed and one backslash. The file has one entry per line, so they are stored as
    // backslash-n and a doubled backslash, and loading must turn them back.
    settings.exclude = "/old/\n\\?print=";
    settings.headers = "X-Site: a\nX-Token: b";
    settings.update = settings.resume = 1;  // what one run does, never stored
    settings.max_age = 60;
    ASSERT_TRUE(SaveJobSettings(settings, store));
    // Saving changes the caller's record too, so it agrees with what was stored.
    EXPECT_EQ(settings.seconds, 15u);
    // Compares the whole file, so a key added to the stored set must be added here, in
    // alphabetical order. Empty texts (logfile, browser, http_proxy, include) have no line.
    EXPECT_EQ(test::ReadFile(storePath()),
              "ascii_fallback=0\nattend=1\nca_file=/etc/private-ca.pem\ncache=1\n"
              "cache_private=0\ncache_size=0\nconnect_any=1\n"
              "connections_per_server=1\ndeffile=/d/x.def\ndepth=0\n"
              "email=me@example.org\nexclude=/old/\\n\\\\?print=\n"
              "expansion=1\nget_inline_images=1\nheaders=X-Site: a\\nX-Token: b\n"
              "image_links=1\nmax_docs=100\n"
              "max_output_size=1024\nno_parent=1\nparallel=4\nseconds=15\nsitemap=0\n"
              "transfer_timeout=600\n");

    // The values saved load back as they were; the removed ones as defaults.
    JobSettings loaded = load();
    EXPECT_EQ(loaded.seconds, 15u);
    EXPECT_EQ(loaded.origin_host_only, 0u);
    EXPECT_EQ(loaded.depth, 0);
    // Saved as empty, the log file has no line and so loads as the default: an empty value does
    // not survive a save and a load.
    EXPECT_EQ(loaded.logfile, DefaultLogFile());
    EXPECT_EQ(loaded.deffile, "/d/x.def");
    EXPECT_EQ(loaded.email, "me@example.org");
    EXPECT_EQ(loaded.ca_file, "/etc/private-ca.pem");
    EXPECT_EQ(loaded.destination, "");
    EXPECT_EQ(loaded.no_parent, 1u);
    EXPECT_EQ(loaded.exclude, settings.exclude);
    EXPECT_EQ(loaded.headers, settings.headers);
    EXPECT_EQ(loaded.include, "");
}

TEST_F(JobSettingsTest, SavingAnEmptyProxyRemovesTheStoredOne) {
    storeHolds("http_proxy=old:8080\n");
    JobSettings settings = load();
    ASSERT_EQ(settings.http_proxy, "old:8080");
    settings.http_proxy = "";
    ASSERT_TRUE(SaveJobSettings(settings, store));
    EXPECT_EQ(load().http_proxy, "");
    EXPECT_EQ(test::ReadFile(storePath()).find("http_proxy"), std::string::npos);
}

TEST_F(JobSettingsTest, FailedSaveChangesNeitherStoreNorRecord) {
    // With a directory in the file's place, the store can neither read the old entries nor write
    // new ones.
    std::filesystem::create_directories(storePath());  // unreadable: a directory
    JobSettings settings = DefaultJobSettings();
    settings.seconds = 5;
    EXPECT_FALSE(SaveJobSettings(settings, store));
    // The pause is still 5, not 15: the record is adjusted only when the save succeeds.
    EXPECT_EQ(settings.seconds, 5u);
    EXPECT_TRUE(std::filesystem::is_directory(storePath()));
}

// Sets an environment variable, or unsets it when value is null, for the object's lifetime, then
// restores the earlier state. The name is kept as a pointer, so it must outlive the object; the
// literals used here do.
class EnvironmentVariable {
  public:
    EnvironmentVariable(const char* name, const char* value) : name_(name) {
        const char* old = getenv(name);
        // Remembers whether the variable existed, because unset and empty are different states to
        // restore. The old value is copied, as setenv may invalidate the pointer getenv returned.
        had_ = old != nullptr;
        old_ = old ? old : "";
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvironmentVariable() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

  private:
    const char* name_;
    bool had_;
    std::string old_;
};

// TEMP wins over TMPDIR, an empty variable counts as unset, and /tmp is the last resort. A
// trailing slash is not doubled.
TEST(DefaultLogFileTest, ComesFromTheTemporaryDirectoryVariables) {
    struct Case {
        const char* temp;
        const char* tmpdir;
        const char* expected;
    } cases[] = {
        {"/var/tmp", "/tmp", "/var/tmp/WWWGTRX.LOG"},
        {"/var/tmp/", nullptr, "/var/tmp/WWWGTRX.LOG"},
        {"", "/scratch", "/scratch/WWWGTRX.LOG"},
        {nullptr, nullptr, "/tmp/WWWGTRX.LOG"},
        {"", "", "/tmp/WWWGTRX.LOG"},
    };
    for (const auto& c : cases) {
        EnvironmentVariable temp("TEMP", c.temp);
        EnvironmentVariable tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(DefaultLogFile(), c.expected) << (c.temp ? c.temp : "(unset)");
    }
}

TEST(ProgramDirectoryTest, IsTheTestBinarysDirectoryWithItsSlash) {
    std::string directory = ProgramDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.back(), '/');
    // Depends on the test binary being named job_settings_test; renaming the build target breaks
    // this check.
    EXPECT_TRUE(std::filesystem::exists(directory + "job_settings_test"));
}

TEST(ExpansionRuleTest, NotFollowingLinksMeansNoImageLinksAndOriginOnly) {
    JobSettings settings;
    settings.image_links = 1;
    settings.origin_host_only = 0;
    // With links followed, as in a new record, the rule must leave image_links alone; only the
    // second call, with expansion 0, may change the fields.
    ApplyExpansionRule(settings);
    EXPECT_EQ(settings.image_links, 1u);
    settings.expansion = 0;
    ApplyExpansionRule(settings);
    EXPECT_EQ(settings.image_links, 0u);
    EXPECT_EQ(settings.origin_host_only, 1u);
}

}  // namespace
}  // namespace gtrx
