// The URL parser as callers see it: GetInfo parses into the record and, for
// anything but http, stops without touching the network; http URLs point at
// loopback ports where nothing listens.
#include <string>

#include "tests/netlib/trovel_test.h"

namespace gtrx::test {
namespace {

class UrlParserTest : public TrovelTest {
  protected:
    // Makes error 12 the last error, to see that a parse sets no other.
    void MarkLastError() {
        // A separate record keeps the fixture's own one untouched for the test that follows.
        FetchRecord scratch{};
        ASSERT_EQ(trovel.GetInfo("no colon", &scratch), 0);
        ASSERT_EQ(trovel.UtlGetLastError(), 12u);
    }
    std::string RefusingHostPort() { return RefusingServer().substr(7); }
};

// One URL and the record fields expected from it; an empty string means that the field must be
// empty.
struct ParsedUrl {
    std::string url;
    std::string scheme;
    std::string host;
    std::string port;
    std::string selector;
    int type;
    std::string nativeFileName;
};

TEST_F(UrlParserTest, FillsTheRecordFieldsOfEachScheme) {
    std::string hostPort = RefusingHostPort();
    std::string port = hostPort.substr(hostPort.find(':') + 1);
    // A news URL names no server, so the host expected in the news cases below is the one set
    // here.
    ASSERT_EQ(trovel.SetNewsServer("news.local"), 1);
    // Scheme and host are expected in lower case, while the selector keeps its case and loses any
    // fragment. In gopher URLs the first character after the slash picks the type: "0/file%20name"
    // gives type 10 and the decoded selector "0/file name", and "11/dir" gives type 11 and the
    // selector "1/dir", without the first digit. The last case shows that an unknown scheme is
    // still split into its parts, with type 1 and no port.
    const ParsedUrl cases[] = {
        {"HTTP://LOCALHOST:" + port + "/a#frag", "http", "localhost", port, "/a", 2, "a"},
        {"http://127.0.0.1/", "http", "127.0.0.1", "80", "/", 2, ""},
        {"http://127.0.0.1:" + port + "/  dir/x.html", "http", "127.0.0.1", port, "/dir/x.html", 2,
         "x.html"},
        {"http://127.0.0.1:/a", "http", "127.0.0.1", "80", "/a", 2, "a"},
        {"gopher://Gopher.Host/", "gopher", "gopher.host", "70", "", 11, ""},
        {"gopher://h/0/file%20name", "gopher", "h", "70", "0/file name", 10, "file name"},
        {"gopher://h/11/dir", "gopher", "h", "70", "1/dir", 11, "dir"},
        {"gopher://h:7070/2", "gopher", "h", "7070", "2", 40, "2"},
        {"gopher://h/7search", "gopher", "h", "70", "7search", 12, "7search"},
        {"gopher://h/9file", "gopher", "h", "70", "9file", 13, "9file"},
        {"gopher://h/Ipic", "gopher", "h", "70", "Ipic", 14, "Ipic"},
        {"gopher://h/<snd", "gopher", "h", "70", "<snd", 15, "<snd"},
        {"ftp://ftp.host/pub/dir/f.txt", "ftp", "ftp.host", "", "pub/dir/f.txt", 20, "f.txt"},
        {"file://localhost/X:/dir/page.htm", "file", "localhost", "", "X:/dir/page.htm", 50,
         "page.htm"},
        {"file://localhost/X:\\dir\\page.htm", "file", "localhost", "", "X:\\dir\\page.htm", 50,
         "page.htm"},
        {"news:comp.lang.c", "news", "news.local", "119", "comp.lang.c", 30, ""},
        {"news:zz__nextrange", "news", "news.local", "119", "zz__nextrange", 33, ""},
        {"news:zz__prevrange", "news", "news.local", "119", "zz__prevrange", 32, ""},
        {"news:1234@host.example", "news", "news.local", "119", "1234@host.example", 31, ""},
        {"HTTPS://127.0.0.1/x#f", "https", "127.0.0.1", "443", "/x", 3, "x"},
        {"https://localhost:" + port + "/", "https", "localhost", port, "/", 3, ""},
        {"ABCDEFGHIJK://h/p", "abcdefghijk", "h", "", "p", 1, "p"},
    };
    for (const ParsedUrl& expected : cases) {
        SCOPED_TRACE(expected.url);
        // Starts from zeros, so a field that the parser failed to set can't pass with the value of
        // the case before.
        record = {};
        // The result is not checked, since an http case goes on to a connection that is refused;
        // only the parsed fields count here.
        trovel.GetInfo(expected.url.c_str(), &record);
        EXPECT_STREQ(record.url, expected.url.c_str());
        EXPECT_STREQ(record.scheme, expected.scheme.c_str());
        EXPECT_STREQ(record.host, expected.host.c_str());
        EXPECT_STREQ(record.port, expected.port.c_str());
        EXPECT_STREQ(record.selector, expected.selector.c_str());
        EXPECT_EQ(record.internalType, expected.type);
        EXPECT_STREQ(record.nativeFileName, expected.nativeFileName.c_str());
    }
}

struct RefusedUrl {
    std::string url;
    uint32_t error;
};

TEST_F(UrlParserTest, RefusesMalformedUrlsWithTheirErrorIds) {
    const RefusedUrl cases[] = {
        {"", 13},
        {"http://h/" + std::string(248, 'p'), 13},  // 257 characters
        {"no colon here", 12},
        {"://h/p", 13},
        {"abcdefghijkl://h/p", 13},  // scheme of 12
        {"http://host.without.slash", 14},
        {"http:", 14},
        {"http:/", 14},
        {"http:///x", 13},
        {"file:///X:/dir/page.htm", 13},
        {"http://" + std::string(64, 'h') + "/", 13},
        {"http://bad host/", 13},
        {"http://evil\r\nX-Injected: 1/", 13},
    };
    for (const RefusedUrl& refused : cases) {
        SCOPED_TRACE(refused.url);
        record = {};
        EXPECT_EQ(trovel.GetInfo(refused.url.c_str(), &record), 0);
        EXPECT_EQ(trovel.UtlGetLastError(), refused.error);
    }
}

TEST_F(UrlParserTest, TakesTextsUpToTheirLimits) {
    std::string selector = "1" + std::string(244, 'p');
    std::string url256 = "gopher://h/" + selector;
    ASSERT_EQ(url256.size(), 256u);
    trovel.GetInfo(url256.c_str(), &record);
    EXPECT_STREQ(record.url, url256.c_str());
    EXPECT_EQ(std::string(record.selector), selector);

    record = {};
    std::string host63(63, 'h');
    trovel.GetInfo(("gopher://" + host63 + "/1").c_str(), &record);
    EXPECT_EQ(std::string(record.host), host63);

    record = {};
    // Seven digits are the most that are taken. The port is kept as text and not held against the
    // range of real port numbers, so 1234567 comes through unchanged.
    trovel.GetInfo("gopher://h:1234567/1", &record);
    EXPECT_STREQ(record.port, "1234567");
}

TEST_F(UrlParserTest, AnOverlongPortFailsWithoutAnErrorId) {
    for (const char* url : {"gopher://h:12345678/1", "http://h:123456789/"}) {
        SCOPED_TRACE(url);
        // The failing parse must leave the last error alone, so a known 12 is planted first.
        // Reading 12 afterwards shows that neither 13 nor another id was set.
        MarkLastError();
        record = {};
        EXPECT_EQ(trovel.GetInfo(url, &record), 0);
        EXPECT_EQ(trovel.UtlGetLastError(), 12u);
    }
}

TEST_F(UrlParserTest, ANewPortIsNotMixedWithThePortOfAnEarlierUrl) {
    trovel.GetInfo("gopher://h:7070/1", &record);
    ASSERT_STREQ(record.port, "7070");
    // The record is deliberately not cleared between the two calls. Were the default port added to
    // the old text or skipped because the field is filled, "7070" would show through.
    trovel.GetInfo("gopher://h/1", &record);
    EXPECT_STREQ(record.port, "70");
}

TEST_F(UrlParserTest, OverlongAndBinaryInputStaysWithinTheRecordFields) {
    std::string binary;
    // Starts at 1 because a zero byte would end the C string early; the other 255 byte values all
    // occur.
    for (int i = 1; i < 256; ++i) {
        binary += static_cast<char>(i);
    }
    const std::string inputs[] = {
        std::string(100000, 'x'),
        "gopher://" + binary.substr(0, 40) + "/" + binary,
        "gopher://h/" + binary.substr(0, 245),
        std::string(11, '\xff') + "://h/" + binary.substr(100),
        "news:" + std::string(251, '@'),
        "ftp://h:" + std::string(50, ':') + "/",
    };
    for (const std::string& input : inputs) {
        record = {};
        // A recognizable pattern in a field that belongs to the caller: a stray write over it
        // would change the value checked below.
        record.callerFlag = 0xA5A5A5A5;
        trovel.GetInfo(input.c_str(), &record);
        EXPECT_EQ(record.callerFlag, 0xA5A5A5A5);
        // strnlen returns the full size when it finds no terminator, so "less than" proves that
        // the text ends inside its field. The checks that follow work the same way.
        EXPECT_LT(strnlen(record.url, sizeof record.url), sizeof record.url);
        EXPECT_LT(strnlen(record.scheme, sizeof record.scheme), sizeof record.scheme);
        EXPECT_LT(strnlen(record.host, sizeof record.host), sizeof record.host);
        EXPECT_LT(strnlen(record.port, sizeof record.port), sizeof record.port);
        EXPECT_LT(strnlen(record.selector, sizeof record.selector), sizeof record.selector);
        EXPECT_LT(strnlen(record.nativeFileName, sizeof record.nativeFileName),
                  sizeof record.nativeFileName);
        // Built with an explicit length, so that the comparison covers all the reserved bytes and
        // does not stop at the first zero.
        EXPECT_EQ(std::string(record.reserved, sizeof record.reserved),
                  std::string(sizeof record.reserved, '\0'));
    }
}

TEST_F(UrlParserTest, NewsServerNameMustHaveOneTo63Characters) {
    // A valid name goes in first, so that the refused ones have something to damage: after the
    // empty name and the one of 64 characters, the news URL must still yield "first.server".
    ASSERT_EQ(trovel.SetNewsServer("first.server"), 1);
    EXPECT_EQ(trovel.SetNewsServer(""), 0);
    EXPECT_EQ(trovel.SetNewsServer(std::string(64, 'n').c_str()), 0);
    trovel.GetInfo("news:group", &record);
    EXPECT_STREQ(record.host, "first.server");
    // 63 characters is the longest name accepted, and it must reach the host field uncut,
    // replacing the shorter name left in the same record.
    ASSERT_EQ(trovel.SetNewsServer(std::string(63, 'n').c_str()), 1);
    trovel.GetInfo("news:group", &record);
    EXPECT_EQ(std::string(record.host), std::string(63, 'n'));
}

}  // namespace
}  // namespace gtrx::test
