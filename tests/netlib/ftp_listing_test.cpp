// The FTP client's pure parts: listing lines, size texts, server kinds, the
// listing page, and the moves of a kept connection between paths.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "netlib/ftp_listing.h"
#include "netlib/ftp_path.h"

namespace trovel {
namespace {

TEST(FtpSizeText, CutsToThreeDigitsWithTheirUnit) {
    // The number of digits decides the form: up to three stay bytes, four to six become K and
    // seven to nine MB. One leading digit gets a decimal, so 1234 gives 1.2K and 12345 gives 12K.
    // Digits are cut, not rounded, as 1999999 giving 1.9MB shows. Ten digits come back unchanged,
    // without a unit.
    const std::pair<std::string, std::string> cases[] = {
        {"", " bytes"},
        {"0", "0 bytes"},
        {"999", "999 bytes"},
        {"1234", "1.2K"},
        {"12345", "12K"},
        {"123456", "123K"},
        {"1234567", "1.2MB"},
        {"12345678", "12MB"},
        {"123456789", "123MB"},
        {"1999999", "1.9MB"},
        {"1234567890", "1234567890"},
    };
    for (const auto& [digits, text] : cases) {
        EXPECT_EQ(SizeText(digits), text) << digits;
    }
}

TEST(FtpServerKind, IsNamedBySystReplyOrGreeting) {
    using enum FtpServerKind;
    struct Case {
        std::string text;
        KindSource source;
        FtpServerKind kind;
    };
    // The spelling of the Windows name depends on the source: with an underscore it counts in a
    // system reply, with a blank in a greeting. The rows with the other spelling stay
    // undetermined.
    const Case cases[] = {
        {"215 UNIX Type: L8", KindSource::kSystemReply, kUnix},
        {"215 Windows_NT", KindSource::kSystemReply, kNt},
        {"215 Windows NT", KindSource::kSystemReply, kUndetermined},
        {"220 Microsoft FTP Service (Windows NT)", KindSource::kGreeting, kNt},
        {"220 windows_nt", KindSource::kGreeting, kUndetermined},
        {"215 Unix AUX", KindSource::kSystemReply, kAux},  // the later name wins
        {"215 Windows_NT emulating UNIX", KindSource::kSystemReply, kUnix},
        {"", KindSource::kGreeting, kUndetermined},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServerKindNamedIn(c.text, c.source), c.kind) << c.text;
    }
}

struct LineCase {
    std::string line;
    // ReadListingLine takes the kind by reference and may fix it, so a row states the kind before
    // and after the call.
    FtpServerKind kindBefore;
    FtpServerKind kindAfter;
    bool listed;
    // The defaults let rows for lines that are not listed end after the flag.
    bool directory = false;
    std::string name = "";
    std::string size = "";
};

TEST(FtpListingLine, IsReadByTheServerKind) {
    using enum FtpServerKind;
    // Fields are separated by runs of blanks, and the kind decides which one is the name: the
    // ninth for kUnix, the eighth for kAux, the fourth for kNt. A name therefore ends at its first
    // blank, and a link loses its arrow and target and counts as a directory. Sizes pass through
    // the cutting of SizeText except for kNt, where 1234 stays 1234. Directories get a single
    // blank as size. With an undetermined kind, four fields mean kNt, eight kAux, and the rows
    // with five or nine kUnix.
    const LineCase cases[] = {
        {"-rw-r--r--   1 owner group 1234567 Jan 01 12:00 big.bin", kUnix, kUnix, true, false,
         "big.bin", "1.2MB"},
        {"drwxr-xr-x 2 o g 4096 Jan 01 12:00 pub", kUnix, kUnix, true, true, "pub", " "},
        {"lrwxrwxrwx 1 o g 3 Jan 01 12:00 latest -> pub", kUnix, kUnix, true, true, "latest", " "},
        {"-rw-r--r-- 1 o g 12 Jan 01 12:00 two words", kUnix, kUnix, true, false, "two",
         "12 bytes"},
        {"drwxr-xr-x 2 o g 4096 Jan 01 .", kUnix, kUnix, false},
        {"drwxr-xr-x 2 o g 4096 Jan 01 12:00 ..", kUnix, kUnix, false},
        {"-rw-r--r-- 1 o g 12 Jan", kUnix, kUnix, false},           // too few fields
        {"-rw-r--r-- 1 o g 12 Jan 01 12:00", kUnix, kUnix, false},  // no name field
        {"total 12", kUnix, kUnix, false},
        {"", kUnix, kUnix, false},
        {"          ", kNt, kNt, false},
        {"01-15-20  10:30AM  <DIR>  Reports", kNt, kNt, true, true, "Reports", " "},
        {"01-15-20  10:31AM  1234  readme.txt", kNt, kNt, true, false, "readme.txt", "1234"},
        {"01-15-20 10:31AM 1234", kNt, kNt, false},
        {"-rw-r--r-- 1 owner group 5678 Jan 01 aux.txt", kAux, kAux, true, false, "aux.txt",
         "5.6K"},
        // An undetermined kind is fixed by the first line of four fields or more.
        {"total 12", kUndetermined, kUndetermined, false},
        {"01-15-20  10:30AM  <DIR>  Reports", kUndetermined, kNt, true, true, "Reports", " "},
        {"-rw-r--r-- 1 owner group 5678 Jan 01 aux.txt", kUndetermined, kAux, true, false,
         "aux.txt", "5.6K"},
        {"-rw-r--r-- 1 o g 5678 Jan 01 12:00 f", kUndetermined, kUnix, true, false, "f", "5.6K"},
        {"a b c d e", kUndetermined, kUnix, false},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        // A copy is passed, because the call may write to it and the table is const.
        FtpServerKind kind = c.kindBefore;
        std::optional<ListingEntry> entry = ReadListingLine(c.line, kind);
        EXPECT_EQ(kind, c.kindAfter);
        // A mismatch ends the whole test here, so the remaining rows are not tried.
        ASSERT_EQ(entry.has_value(), c.listed);
        if (entry) {
            EXPECT_EQ(entry->directory, c.directory);
            EXPECT_EQ(entry->name, c.name);
            EXPECT_EQ(entry->sizeText, c.size);
        }
    }
}

// The page of listing, as WriteListingPage writes it.
std::string Page(const std::string& listing, bool parentLink, FtpServerKind& kind) {
    // The cast is needed because fmemopen takes a plain pointer; the read mode keeps the stream
    // from writing to the string.
    FILE* in = fmemopen(const_cast<char*>(listing.data()), listing.size(), "rb");
    char* written = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&written, &size);
    HtmlPage page(out);
    WriteListingPage(in, page, "ftp.host", parentLink, kind);
    fclose(in);
    // The pointer and size of a memory stream are valid only after a flush or close, so the stream
    // is closed before the text is copied. The buffer then belongs to this function, which frees
    // it.
    fclose(out);
    std::string text(written, size);
    free(written);
    return text;
}

TEST(FtpListingPage, PutsDirectoriesFirstAndEscapesNames) {
    FtpServerKind kind = FtpServerKind::kUndetermined;
    // The total line has too few fields to fix the kind, so the first file line does. The
    // directory comes second in the listing to show that it is moved forward, and the last line
    // ends in a bare line feed to show that both line ends are accepted.
    std::string page = Page(
        "total 3\r\n"
        "-rw-r--r-- 1 o g 999 Jan 01 12:00 a&b<c>.txt\r\n"
        "drwxr-xr-x 2 o g 4096 Jan 01 12:00 dir\"q\r\n"
        "-rw-r--r-- 1 o g 12345 Jan 01 12:00 z.bin\n",
        true, kind);
    // A name is escaped twice in different ways. In the address the quote and angle brackets
    // become percent codes while the ampersand stays; in the visible text the ampersand and
    // brackets become entities while the quote stays. The two blanks after the directory are the
    // separator and its blank size.
    EXPECT_EQ(page,
              "<HTML>\r\n<BODY>\r\n<UL PLAIN>\r\n<H1>Anonymous FTP: ftp.host</H1>\r\n\r\n"
              "<LI> &folder; <A HREF=\"../\">Parent Directory</A><p>\r\n"
              "<LI> &folder; <A HREF=\"dir%22q\">dir\"q</A>  <p>\r\n"
              "<LI> &text.document; <A HREF=\"a&b%3Cc%3E.txt\">a&amp;b&lt;c&gt;.txt</A> 999 "
              "bytes<p>\r\n"
              "<LI> &text.document; <A HREF=\"z.bin\">z.bin</A> 12K<p>\r\n"
              "\r\n</UL>\r\n</BODY>\r\n</HTML>\r\n");
    // The kind found in the listing reaches the caller through the reference.
    EXPECT_EQ(kind, FtpServerKind::kUnix);

    kind = FtpServerKind::kUnix;
    // An empty listing without a parent link still gives the complete frame of the page, and the
    // kind passed in is kept.
    EXPECT_EQ(Page("", false, kind),
              "<HTML>\r\n<BODY>\r\n<UL PLAIN>\r\n<H1>Anonymous FTP: ftp.host</H1>\r\n\r\n"
              "\r\n</UL>\r\n</BODY>\r\n</HTML>\r\n");
}

TEST(FtpPath, SplitsAtSlashesSkippingEmptyComponents) {
    // Doubled and trailing slashes add no component, so pub and pub/ name the same directory.
    EXPECT_EQ(PathComponents("pub//a/"), (std::vector<std::string_view>{"pub", "a"}));
    EXPECT_TRUE(PathComponents("/").empty());
    EXPECT_TRUE(PathComponents("").empty());
}

TEST(FtpPath, MovesOneLevelRelativeAndEverythingElseFromTheRoot) {
    std::string deep;
    for (int i = 0; i < 64; ++i) {
        // Builds a path of 64 components, the deepest one for which a relative step is still
        // given.
        deep += "d/";
    }
    struct Case {
        std::string directory;
        std::string path;
        std::optional<std::string> step;
    };
    // A step exists when one path extends the other by exactly one component. Going down gives
    // that component, going up gives two dots. Comparing depths is not enough: other is one level
    // above pub/sub but not its parent. The root is the empty string, and the last row goes from
    // 63 to 64 components.
    const Case cases[] = {
        {"pub", "pub/a.txt", "a.txt"},
        {"", "readme.txt", "readme.txt"},
        {"pub/", "pub/sub/", "sub"},
        {"pub/sub", "pub", ".."},
        {"pub", "", ".."},
        {"pub/sub", "other", std::nullopt},      // one level up, but elsewhere
        {"pub/a", "pub/b", std::nullopt},        // as deep, elsewhere
        {"pub", "pub", std::nullopt},            // the same directory
        {"", "pub/sub/deep.txt", std::nullopt},  // two levels
        {"pub/sub/x", "pub", std::nullopt},
        {deep, deep + "f", std::nullopt},  // 65 components
        {deep.substr(2), deep, "d"},       // 64 components
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory + " -> " + c.path);
        EXPECT_EQ(RelativeStep(c.directory, c.path), c.step);
    }
}

}  // namespace
}  // namespace trovel
