/*
 * Exercises SettingsStore on real files: a backslash-separated key name picks a .conf file below a
 * temporary config directory, and that file holds name=value lines. Each test gets a fresh
 * fixture, so nothing carries over from one test to the next. Some tests place raw bytes in the
 * file and then open the store, others write through the store, close it and read the values back.
 * A successful open has to come before a read or write that is meant to succeed.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using namespace std::string_literals;

constexpr char kKey[] = "Software\\Varox\\WWWGatherix";

class SettingsStoreTest : public testing::Test {
  protected:
    // Spelled out by hand instead of asking pathOf, so the mapping is checked independently: kKey
    // loses its leading Software part and the rest becomes Varox/WWWGatherix.conf.
    std::string storePath() const { return dir.path() + "/Varox/WWWGatherix.conf"; }
    void writeStoreFile(const std::string& bytes) {
        std::filesystem::create_directories(dir.path() + "/Varox");
        gtrx::test::WriteFile(storePath(), bytes);
    }

    // Has to stay above store: members are built in this order, and store is given this
    // directory's path.
    gtrx::test::TempDir dir;
    SettingsStore store{dir.path()};
};

TEST_F(SettingsStoreTest, KeyNameMapsToAFileBelowTheConfigDirectory) {
    EXPECT_EQ(store.pathOf(kKey), storePath());
    // The .. part is dropped rather than resolved; resolving it would give Key.conf without Other.
    EXPECT_EQ(store.pathOf("Other\\..\\Key"), dir.path() + "/Other/Key.conf");
    EXPECT_EQ(store.pathOf(""), "");
}

TEST_F(SettingsStoreTest, MissingKeyCannotBeOpenedForReading) {
    EXPECT_FALSE(store.openForReading(kKey));
    EXPECT_EQ(store.read("expansion"), std::nullopt);
}

TEST_F(SettingsStoreTest, ValuesRoundTripWithEveryByte) {
    // The length 10 keeps the bytes from the NUL on, where a plain literal would end. The value
    // mixes the separator, the escape character, both line-end characters, a non-ASCII byte and a
    // trailing space, which a line-based format could easily lose.
    const std::string awkward = std::string("a=b\\c\r\nd\0e", 10) + "\xff ";
    ASSERT_TRUE(store.openForWriting(kKey));
    EXPECT_TRUE(store.write("text", awkward));
    EXPECT_TRUE(store.write("empty", ""));
    EXPECT_TRUE(store.write("gone", "x"));
    store.remove("gone");
    ASSERT_TRUE(store.close());

    ASSERT_TRUE(store.openForReading(kKey));
    EXPECT_EQ(store.read("text"), awkward);
    EXPECT_EQ(store.read("empty"), "");
    EXPECT_EQ(store.read("gone"), std::nullopt);
    store.close();
    // Nothing but the store itself is left in its directory.
    int files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(dir.path() + "/Varox")) {
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(SettingsStoreTest, NamesThatCannotBeStoredAreRefused) {
    ASSERT_TRUE(store.openForWriting(kKey));
    for (const std::string& name :
         {std::string(), std::string("a=b"), std::string("a\nb"), std::string("a\0b", 3)}) {
        EXPECT_FALSE(store.write(name, "1")) << name;
    }
    store.close();
    EXPECT_FALSE(store.write("late", "1"));
}

TEST_F(SettingsStoreTest, DamagedStoreYieldsTheLinesThatAreIntact) {
    // The s suffix keeps the bytes after the NUL. An unknown escape such as \q is expected back as
    // written, and both kinds of line end, or none on the last line, are accepted.
    writeStoreFile(
        "garbage\n\x01\x02\0=x\n=nameless\r\nmax_docs=12\r\n"
        "bad\\escape=a\\qb\nlast=no newline"s);
    ASSERT_TRUE(store.openForReading(kKey));
    EXPECT_EQ(store.read("max_docs"), "12");
    EXPECT_EQ(store.read("bad\\escape"), "a\\qb");
    EXPECT_EQ(store.read("last"), "no newline");
    EXPECT_EQ(store.read("garbage"), std::nullopt);
}

TEST_F(SettingsStoreTest, LongValuesAreCutWhenRead) {
    writeStoreFile("logfile=" + std::string(2000, 'x') + "\n");
    ASSERT_TRUE(store.openForReading(kKey));
    EXPECT_EQ(store.read("logfile"), std::string(SettingsStore::kMaxValueLength, 'x'));
}

TEST_F(SettingsStoreTest, WritingKeepsValuesItDoesNotTouch) {
    writeStoreFile("other=kept\nseconds=5\n");
    ASSERT_TRUE(store.openForWriting(kKey));
    store.write("seconds", "15");
    ASSERT_TRUE(store.close());
    // Comparing the whole file shows that seconds was replaced in its place, not appended as a
    // second line.
    EXPECT_EQ(gtrx::test::ReadFile(storePath()), "other=kept\nseconds=15\n");
}

TEST_F(SettingsStoreTest, UnreadableStoreIsNeverReplaced) {
    // A directory where the store should be cannot be read, nor replaced.
    std::filesystem::create_directories(storePath());
    EXPECT_FALSE(store.openForReading(kKey));
    EXPECT_FALSE(store.openForWriting(kKey));
    EXPECT_FALSE(store.write("seconds", "15"));
    EXPECT_TRUE(std::filesystem::is_directory(storePath()));

    // A store too large to be one of ours is left alone too.
    gtrx::test::TempDir other;
    SettingsStore big(other.path());
    std::filesystem::create_directories(other.path() + "/Varox");
    // 3 << 20 is 3,145,728 bytes. The size check at the end would notice an open that truncated
    // the file.
    std::string huge(3 << 20, 'x');
    gtrx::test::WriteFile(other.path() + "/Varox/WWWGatherix.conf", huge);
    EXPECT_FALSE(big.openForReading(kKey));
    EXPECT_FALSE(big.openForWriting(kKey));
    EXPECT_EQ(std::filesystem::file_size(other.path() + "/Varox/WWWGatherix.conf"), huge.size());
}

TEST_F(SettingsStoreTest, ConfigDirectoryThatCannotBeMadeFailsTheWrite) {
    // A regular file stands where the directory would go, which blocks even root, whom permission
    // bits would not stop.
    gtrx::test::WriteFile(dir.file("plain"), "");
    SettingsStore blocked(dir.file("plain"));
    EXPECT_FALSE(blocked.openForWriting(kKey));
}

}  // namespace
}  // namespace platform
