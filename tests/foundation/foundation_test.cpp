/*
 * Checks the building blocks for failures, sorted lists and files, the last against a real
 * temporary directory. A failure is a kind, an errno and a subject, carried either by a returned
 * Status or Result or by a thrown Error. File operations throw, while CopyFileBytes() does both,
 * depending on which of the two files failed.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/file.h"
#include "foundation/list_string.h"
#include "foundation/status.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

// Walks by next() until it gives null and copies the texts, leaving the list as it was.
std::vector<std::string> Texts(const CSDList<CSListString>& list) {
    std::vector<std::string> texts;
    for (auto* item = list.first(); item; item = CSDList<CSListString>::next(item)) {
        texts.push_back(item->text());
    }
    return texts;
}

// The subject and the errno text are each left out when not given, together with their
// punctuation. The words in parentheses come from the C library, and another one may word them
// differently.
TEST(StatusTest, TellsSuccessFromEveryKindAndNamesWhatFailed) {
    struct Case {
        Status status;
        bool ok;
        std::string text;
    } cases[] = {
        {Status(), true, "ok"},
        // Cancelled is kind 0, and still a failure.
        {Status(ErrorKind::Cancelled), false, "error kind 0"},
        {Status(ErrorKind::FileOpen, 0, "/out/a.vff"), false, "error kind 101: /out/a.vff"},
        {Status(ErrorKind::FileWrite, ENOSPC, "/out/a.vff"), false,
         "error kind 106: /out/a.vff (No space left on device)"},
        {Status(ErrorKind::OutOfMemory, ENOMEM), false, "error kind 3 (Cannot allocate memory)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status.ok(), c.ok) << c.text;
        EXPECT_EQ(c.status.ToString(), c.text);
    }
    EXPECT_STREQ(Error(ErrorKind::FileWrite, ENOSPC, "/out/a.vff").what(),
                 "error kind 106: /out/a.vff (No space left on device)");
}

TEST(StatusTest, AResultHoldsItsValueOrTheFailureThatLeftNone) {
    Result<std::string> value(std::string("page"));
    ASSERT_TRUE(value.ok());
    EXPECT_TRUE(value.status().ok());
    EXPECT_EQ(value.value(), "page");

    Result<std::string> failure(Status(ErrorKind::FileRead, EISDIR, "/tmp"));
    ASSERT_FALSE(failure.ok());
    EXPECT_EQ(failure.status().kind(), ErrorKind::FileRead);
    EXPECT_EQ(failure.status().systemError(), EISDIR);
    EXPECT_EQ(failure.status().subject(), "/tmp");
}

TEST(CSDListTest, KeepsAscendingSignedByteOrder) {
    CSDList<CSListString> list;
    // As a signed char 0xE9 is -23, below 'B' at 66 and 'a' at 97. A text that is the start of
    // another comes first, so both a's stand before ab.
    for (const char* text : {"b", "a", "\xe9t\xe9", "B", "ab", "a"}) {
        list.insertSorted(std::make_unique<CSListString>(text));
    }
    // A byte above 127 is negative, so it sorts before every ASCII text.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"\xe9t\xe9", "B", "a", "a", "ab", "b"}));
}

TEST(CSDListTest, EqualItemGoesBeforeItsEqualAndRemoveFirstDrains) {
    CSDList<CSListString> list;
    auto* older = list.insertSorted(std::make_unique<CSListString>("x"));
    auto* newer = list.insertSorted(std::make_unique<CSListString>("x"));
    // insertSorted() returns a plain pointer to an item the list still owns. These two checks come
    // before the removals because each removeFirst() below hands the item to a temporary that
    // destroys it at the end of its line; neither pointer may be followed after that.
    EXPECT_EQ(list.first(), newer);
    EXPECT_EQ(CSDList<CSListString>::next(newer), older);
    EXPECT_EQ(list.removeFirst().get(), newer);
    EXPECT_EQ(list.removeFirst().get(), older);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.removeFirst(), nullptr);
}

TEST(FileTest, RoundTripsRawBytes) {
    test::TempDir dir;
    File file;
    file.open(dir.file("f"), File::Mode::CreateTruncate);
    // The length is given because the text holds a NUL byte, where a plain C string would end. CR
    // LF must pass untranslated too.
    file.write(std::string("a\r\nb\0c", 6));
    EXPECT_EQ(file.size(), 6u);
    file.close();
    EXPECT_EQ(test::ReadFile(dir.file("f")), std::string("a\r\nb\0c", 6));

    file.open(dir.file("f"), File::Mode::Read);
    char buffer[16];
    EXPECT_EQ(file.read(buffer, sizeof buffer), 6u);
    // Zero marks the end of the file, not an error.
    EXPECT_EQ(file.read(buffer, sizeof buffer), 0u);
}

TEST(FileTest, OpenFailuresCarryKindErrnoAndPath) {
    test::TempDir dir;
    test::WriteFile(dir.file("exists"), "x");
    struct Case {
        std::string path;
        File::Mode mode;
        int systemError;
    } cases[] = {
        {dir.file("missing"), File::Mode::Read, ENOENT},
        {dir.file("exists"), File::Mode::CreateExclusive, EEXIST},
        {dir.file("no/such/dir"), File::Mode::CreateTruncate, ENOENT},
    };
    for (const auto& c : cases) {
        File file;
        try {
            file.open(c.path, c.mode);
            ADD_FAILURE() << c.path << " opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::FileOpen) << c.path;
            EXPECT_EQ(e.systemError(), c.systemError) << c.path;
            EXPECT_EQ(e.name(), c.path);
        }
        // A failed open leaves the object closed, and the exclusive one must also leave the
        // existing file's content alone.
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_EQ(test::ReadFile(dir.file("exists")), "x");
}

TEST(FileTest, ReadingADirectoryRaisesReadError) {
    test::TempDir dir;
    File file;
    // Linux opens a directory for reading without complaint and refuses only the read, with
    // EISDIR.
    file.open(dir.path(), File::Mode::Read);
    char buffer[4];
    try {
        file.read(buffer, sizeof buffer);
        ADD_FAILURE() << "read a directory";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::FileRead);
        EXPECT_EQ(e.systemError(), EISDIR);
    }
}

TEST(FileTest, CopyReturnsTheSourcesFailureAndRaisesOnlyTheDestinations) {
    test::TempDir dir;
    test::WriteFile(dir.file("source"), "bytes");
    File copy;
    // The caller opens the destination; CopyFileBytes() opens only the source, by its path. The
    // same open file serves again for the failing sources below.
    copy.open(dir.file("copy"), File::Mode::CreateExclusive);
    Result<uint64_t> copied = CopyFileBytes(dir.file("source"), copy);
    ASSERT_TRUE(copied.ok());
    EXPECT_EQ(copied.value(), 5u);
    // Read while the copy is still open, so the bytes must already have reached the file.
    EXPECT_EQ(test::ReadFile(dir.file("copy")), "bytes");

    struct Case {
        std::string source;
        ErrorKind kind;
        int systemError;
    } cases[] = {
        {dir.file("missing"), ErrorKind::FileOpen, ENOENT},
        {dir.path(), ErrorKind::FileRead, EISDIR},
    };
    for (const Case& c : cases) {
        Result<uint64_t> failed = CopyFileBytes(c.source, copy);
        ASSERT_FALSE(failed.ok()) << c.source;
        EXPECT_EQ(failed.status().kind(), c.kind) << c.source;
        EXPECT_EQ(failed.status().systemError(), c.systemError) << c.source;
        EXPECT_EQ(failed.status().subject(), c.source);
    }

    File readOnly;
    // The roles are swapped: the earlier copy is the source, and the destination is open for
    // reading only. Its write fails, so the error is thrown and names the destination.
    readOnly.open(dir.file("source"), File::Mode::Read);
    try {
        (void)CopyFileBytes(dir.file("copy"), readOnly);
        ADD_FAILURE() << "wrote into a file open for reading";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::FileWrite);
        EXPECT_EQ(e.name(), dir.file("source"));
    }
}

}  // namespace
}  // namespace gtrx
