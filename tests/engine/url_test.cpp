/*
 * Checks how URL text becomes a normalised UrlEntry and how such entries are then looked up. Most
 * tests walk a table: a row's text goes through ParseUrl or ResolveUrl into an entry the test
 * owns, and the entry's fields are compared with the row. The index tests hand parsed entries over
 * to a UrlIndex and then follow the raw pointers it gave back, so there the order of calls decides
 * the result. The last tests cover the sorted host list, the starting state of hosts, and the text
 * forms of ids and schemes. No state passes from one test to another.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/host.h"
#include "engine/url_index.h"
#include "engine/url_resolution.h"
#include "foundation/error.h"

namespace gtrx {
namespace {

struct ParseCase {
    const char* text;
    SchemeKind scheme;
    const char* host;
    const char* url;
};

TEST(ParseUrlTest, AbsoluteUrlsAreNormalised) {
    const ParseCase cases[] = {
        {"http://h", SchemeHttp, "h", "http://h/"},
        {"http://h/", SchemeHttp, "h", "http://h/"},
        {"  http://h:8080/x", SchemeHttp, "h:8080", "http://h:8080/x"},
        // Scheme and host in lower case, the default port dropped.
        {"\t http://H/", SchemeHttp, "h", "http://h/"},
        {"HTTP://Www.Example.ORG:80/A", SchemeHttp, "www.example.org", "http://www.example.org/A"},
        {"https://h:443/", SchemeHttps, "h", "https://h/"},
        {"https://h:80/", SchemeHttps, "h:80", "https://h:80/"},
        {"http://h:/x", SchemeHttp, "h", "http://h/x"},
        {"http://User@H:81/", SchemeHttp, "User@h:81", "http://User@h:81/"},
        {"http://[::1]:8080/", SchemeHttp, "[::1]:8080", "http://[::1]:8080/"},
        {"gopher://g:70/1x", SchemeGopher, "g", "gopher://g/1x"},
        {"ftp://f:21/pub/", SchemeFtp, "f", "ftp://f/pub/"},
        {"wais://w/db", SchemeWais, "w", "wais://w/db"},
        {"https://h", SchemeHttps, "h", "https://h/"},
        {"http://h?q", SchemeHttp, "h", "http://h/?q"},
        {"file:///D|/dir/x.htm", SchemeFile, "localhost", "file://localhost/D:/dir/x.htm"},
        {"file://pc/D|/x.htm", SchemeFile, "localhost", "file://localhost/D:/x.htm"},
        {"file://localhost/home/u/a|b", SchemeFile, "localhost", "file://localhost/home/u/a|b"},
        {"file:///home/u/./docs/../a.html", SchemeFile, "localhost",
         "file://localhost/home/u/a.html"},
        {"news://s/g", SchemeUnknown, "s", "news://s/g"},
        {"http://", SchemeHttp, "", "http:///"},
        // Dot segments go, escapes of unreserved characters are decoded,
        // other escapes get capitals, and what cannot stand in a URL is
        // escaped; the fragment is no part of the document's URL.
        {"http://h/./a/b/../b/deep.html", SchemeHttp, "h", "http://h/a/b/deep.html"},
        {"http://h/../../c/../index.html", SchemeHttp, "h", "http://h/index.html"},
        {"http://h/a/.", SchemeHttp, "h", "http://h/a/"},
        {"http://h/rb/%69mg/%7euser/%2fx%3F", SchemeHttp, "h", "http://h/rb/img/~user/%2Fx%3F"},
        {"http://h/rb/%2E%2E/img/x.gif", SchemeHttp, "h", "http://h/img/x.gif"},
        {"http://h/100%/%zz%4", SchemeHttp, "h", "http://h/100%25/%25zz%254"},
        {"http://h/a b?q=1 2#f", SchemeHttp, "h", "http://h/a%20b?q=1%202"},
        {"http://h/caf\xc3\xa9~\"<>`{}", SchemeHttp, "h", "http://h/caf%C3%A9~%22%3C%3E%60%7B%7D"},
        {"http://h/?a=%41&b=./..", SchemeHttp, "h", "http://h/?a=A&b=./.."},
    };
    for (const auto& c : cases) {
        UrlEntry entry;
        // The level is handed through untouched: the 7 given here must be found in the entry
        // afterwards, whatever the text was.
        ParseUrl(entry, 7, c.text);
        EXPECT_EQ(entry.schemeKind, c.scheme) << c.text;
        EXPECT_EQ(entry.hostName, c.host) << c.text;
        EXPECT_EQ(entry.urlText, c.url) << c.text;
        EXPECT_EQ(entry.level, 7) << c.text;
        EXPECT_EQ(entry.hash, HashUrlText(c.url)) << c.text;
    }
}

// A refusal has two halves: an Error of kind InvalidUrl, and an entry that no longer holds
// anything of its former URL. A caller that catches the error therefore can't go on with a stale
// address.
TEST(ParseUrlTest, MalformedUrlsRaiseInvalidUrlAndEmptyTheEntry) {
    using namespace std::string_literals;
    const std::string cases[] = {
        "h.com/x",
        "file://c:",
        "mailto:someone",
        "http:/h/x",
        "http:",
        "",
        "   ",
        ":",
        "news:comp.lang",
        "1http://h/",
        "ht tp://h/",
        // Control bytes anywhere after the leading blanks: a CR or LF would
        // split the lines of a project file or a log.
        "http://h/a\r[file://localhost]\r/etc/passwd",
        "http://h/a\n",
        "http://h/\0x"s,
        "http://h/\x1b[2J",
        "http://h/a\x7f",
        "http://h\t/",
        "file:///tmp/a\rb",
    };
    for (const std::string& text : cases) {
        UrlEntry entry;
        // The entry is filled with old values first. In a new entry the checks below could pass
        // although ParseUrl had cleared nothing.
        entry.schemeKind = SchemeHttp;
        entry.hostName = "old";
        entry.urlText = "http://old/";
        try {
            ParseUrl(entry, 0, text);
            // ADD_FAILURE records the failure and carries on, so the state of the entry is still
            // checked and the remaining rows still run.
            ADD_FAILURE() << "parsed " << text;
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::InvalidUrl) << text;
        }
        EXPECT_EQ(entry.schemeKind, SchemeUnknown) << text;
        EXPECT_EQ(entry.hostName, "") << text;
        EXPECT_EQ(entry.urlText, "") << text;
    }
}

// One reference, the base it is read against, and the expected result. In rows with a null url the
// scheme is not consulted: the test compares with SchemeUnknown itself.
struct ResolveCase {
    const char* reference;
    const char* base;
    const char* url;  // null: invalid
    SchemeKind scheme;
};

// The examples of RFC 3986, 5.4, and what pages of today hold.
TEST(ResolveUrlTest, ReferencesAgainstABase) {
    const char* base = "http://h/a/b.html";
    const char* rfc = "http://a/b/c/d;p?q";
    const ResolveCase cases[] = {
        {"g:h", rfc, nullptr, SchemeUnknown},
        {"g", rfc, "http://a/b/c/g", SchemeHttp},
        {"./g", rfc, "http://a/b/c/g", SchemeHttp},
        {"g/", rfc, "http://a/b/c/g/", SchemeHttp},
        {"/g", rfc, "http://a/g", SchemeHttp},
        {"//g", rfc, "http://g/", SchemeHttp},
        {"?y", rfc, "http://a/b/c/d;p?y", SchemeHttp},
        {"g?y", rfc, "http://a/b/c/g?y", SchemeHttp},
        {"#s", rfc, "http://a/b/c/d;p?q", SchemeHttp},
        {"g#s", rfc, "http://a/b/c/g", SchemeHttp},
        {";x", rfc, "http://a/b/c/;x", SchemeHttp},
        {"", rfc, "http://a/b/c/d;p?q", SchemeHttp},
        {".", rfc, "http://a/b/c/", SchemeHttp},
        {"..", rfc, "http://a/b/", SchemeHttp},
        {"../g", rfc, "http://a/b/g", SchemeHttp},
        {"../../../g", rfc, "http://a/g", SchemeHttp},
        {"/./g", rfc, "http://a/g", SchemeHttp},
        {"/../g", rfc, "http://a/g", SchemeHttp},
        {"g.", rfc, "http://a/b/c/g.", SchemeHttp},
        {"..g", rfc, "http://a/b/c/..g", SchemeHttp},
        {"./../g", rfc, "http://a/b/g", SchemeHttp},
        {"g/../h", rfc, "http://a/b/c/h", SchemeHttp},
        {"g;x=1/../y", rfc, "http://a/b/c/y", SchemeHttp},
        {"g?y/./x", rfc, "http://a/b/c/g?y/./x", SchemeHttp},
        {"http:g", rfc, "http://a/b/c/g", SchemeHttp},
        {"c.html", base, "http://h/a/c.html", SchemeHttp},
        {"./timers.html", "http://h/api/./fs.html", "http://h/api/timers.html", SchemeHttp},
        {"./c.html", base, "http://h/a/c.html", SchemeHttp},
        {"?page=2", "http://h/a/b/deep.html", "http://h/a/b/deep.html?page=2", SchemeHttp},
        {"//k:8080/x.html", base, "http://k:8080/x.html", SchemeHttp},
        {"//k/x.html", "https://h/", "https://k/x.html", SchemeHttps},
        {"/wiki/Help:Contents", base, "http://h/wiki/Help:Contents", SchemeHttp},
        {"./File:x.html", base, "http://h/a/File:x.html", SchemeHttp},
        {"c.cgi?t=12:30", base, "http://h/a/c.cgi?t=12:30", SchemeHttp},
        {"Help:Contents", base, nullptr, SchemeUnknown},
        {"ftp:/pub/f.txt", base, "ftp://h/pub/f.txt", SchemeFtp},
        {"gopher://g:70/1x", base, "gopher://g/1x", SchemeGopher},
        {"HTTP://K/c.html", base, "http://k/c.html", SchemeHttp},
        {"HTTP:c.html", base, "http://h/a/c.html", SchemeHttp},
        {"https:c.html", base, "https://h/c.html", SchemeHttps},
        {"/rb/ok/./../img/x.gif", base, "http://h/rb/img/x.gif", SchemeHttp},
        {"/rb/%69mg/x.gif", base, "http://h/rb/img/x.gif", SchemeHttp},
        {"my page.html", base, "http://h/a/my%20page.html", SchemeHttp},
        {"  c.html", "\thttp://h/a/b.html", "http://h/a/c.html", SchemeHttp},
        {"c.html", "http://h", "http://h/c.html", SchemeHttp},
        {"../c.html", "http://h/", "http://h/c.html", SchemeHttp},
        {"../x/../c.html", "http://h/a/b/d.html", "http://h/a/c.html", SchemeHttp},
        {"c?t=1/2", "http://h/a/b.html?x", "http://h/a/c?t=1/2", SchemeHttp},
        {"/y.gif", "gopher://g:70/1x", "gopher://g/y.gif", SchemeGopher},
        {"b.htm", "file:///D|/dir/a.htm", "file://localhost/D:/dir/b.htm", SchemeFile},
        {"/etc/x", "file://localhost/home/a.htm", "file://localhost/etc/x", SchemeFile},
        {"/robots.txt", "https://h:8443/a/b.html", "https://h:8443/robots.txt", SchemeHttps},
        {"http://h/c.html", "https://h/a/b.html", "http://h/c.html", SchemeHttp},
        {"mailto:someone", base, nullptr, SchemeUnknown},
        {"javascript:void(0)", base, nullptr, SchemeUnknown},
        {"news:comp.lang", base, nullptr, SchemeUnknown},
        {"c.html", "not a url", nullptr, SchemeUnknown},
        {"c.html", "", nullptr, SchemeUnknown},
        {"a\r[file://localhost]\r/etc/passwd", base, nullptr, SchemeUnknown},
        {"/a\nb", base, nullptr, SchemeUnknown},
        {"ftp:/a\x1b", base, nullptr, SchemeUnknown},
        {"c.html", "http://h/a\r/b.html", nullptr, SchemeUnknown},
    };
    for (const auto& c : cases) {
        UrlEntry entry;
        std::string label = std::string(c.reference) + " against " + c.base;
        try {
            ResolveUrl(entry, 2, c.reference, c.base);
            // This has to be an ASSERT and stand first: if a row meant to fail gives a URL, c.url
            // is null and must not reach the string comparison below. It leaves the whole test, so
            // later rows are then not run.
            ASSERT_NE(c.url, nullptr) << label << " gave " << entry.urlText;
            EXPECT_EQ(entry.urlText, c.url) << label;
            EXPECT_EQ(entry.schemeKind, c.scheme) << label;
            EXPECT_EQ(entry.hash, HashUrlText(entry.urlText)) << label;
            EXPECT_EQ(entry.level, 2) << label;
        } catch (const Error& e) {
            // An exception is right only for rows without an expected URL; for the others this
            // check reports it under the row's label.
            EXPECT_EQ(c.url, nullptr) << label;
            EXPECT_EQ(e.kind(), ErrorKind::InvalidUrl) << label;
            EXPECT_EQ(entry.urlText, "") << label;
            EXPECT_EQ(entry.schemeKind, SchemeUnknown) << label;
        }
    }
}

// One entry serves both calls, so the second must replace the host the first one left behind.
TEST(ResolveUrlTest, HostComesFromTheBaseUnlessTheReferenceIsAbsolute) {
    UrlEntry entry;
    // "ftp:/pub/f.txt" names a scheme but no host. The host comes from the base together with its
    // port, although the scheme has changed.
    ResolveUrl(entry, 1, "ftp:/pub/f.txt", "http://h:81/a");
    EXPECT_EQ(entry.hostName, "h:81");
    ResolveUrl(entry, 1, "http://k/", "http://h:81/a");
    EXPECT_EQ(entry.hostName, "k");
}

// A web server gives a directory's URL its index.html; nothing else is
// taken for one document.
TEST(DirectoryIndexTwinTest, DirectoryAndItsIndexFileOnWebServersOnly) {
    // An empty second text means that the URL has no twin. The relation runs both ways, from
    // "/docs/" to "/docs/index.html" and back. A query rules it out, and the last segment must be
    // exactly index.html: neither myindex.html nor index.htm will do.
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/", "http://h/index.html"},
        {"https://h:8443/docs/index.html", "https://h:8443/docs/"},
        {"http://h/docs/", "http://h/docs/index.html"},
        {"http://h/docs/index.html?x=1", ""},
        {"http://h/docs/?x=1", ""},
        {"http://h/docs/myindex.html", ""},
        {"http://h/docs/index.htm", ""},
        {"http://h/docs", ""},
        {"file:///usr/share/doc/", ""},
        {"ftp://h/pub/", ""},
    };
    for (const auto& [url, twin] : cases) {
        UrlEntry entry;
        ParseUrl(entry, 0, url);
        EXPECT_EQ(DirectoryIndexTwin(entry), twin) << url;
    }
}

// Parses an absolute URL into an entry of its own, ready to be given to the index or to serve as a
// search key. ParseUrl throws on bad text, so a mistyped URL ends the calling test.
std::unique_ptr<UrlEntry> Entry(const char* url) {
    auto entry = std::make_unique<UrlEntry>();
    ParseUrl(*entry, 0, url);
    return entry;
}

TEST(UrlIndexTest, FindsByExactTextAndPrefersTheLatestInsert) {
    UrlIndex index(1);  // one bucket: every entry shares a chain
    UrlEntry* first = index.insert(Entry("http://h/a"));
    UrlEntry* other = index.insert(Entry("http://h/b"));
    // The same text again is not merged with the first entry. Both exist side by side, and the
    // later one hides the earlier in lookups.
    UrlEntry* second = index.insert(Entry("http://h/a"));
    // The key is a temporary that is gone after this statement. What comes back is the entry held
    // by the index, matched by its text and not by its address.
    EXPECT_EQ(index.find(*Entry("http://h/a")), second);
    EXPECT_EQ(index.find(*Entry("http://h/b")), other);
    EXPECT_EQ(index.find(*Entry("http://H/a")), second);  // one URL once normalised
    // A slash at the end makes another URL: "/a" and "/a/" are not folded into one.
    EXPECT_EQ(index.find(*Entry("http://h/a/")), nullptr);
    EXPECT_NE(first, second);
}

// A lookup is not a read-only call here: it relinks the chain, so the checks depend on the exact
// order of the finds. Both directions of the links are checked, since a move that mends only one
// of them leaves the chain broken.
TEST(UrlIndexTest, LookupMovesTheFoundEntryToTheHeadOfItsChain) {
    UrlIndex index(1);
    UrlEntry* a = index.insert(Entry("http://h/a"));
    UrlEntry* b = index.insert(Entry("http://h/b"));
    UrlEntry* c = index.insert(Entry("http://h/c"));
    // Before this the chain runs c, b, a, the newest first. Taking a from the tail to the head
    // gives a, c, b, so b must lose its link to a and become the new tail.
    ASSERT_EQ(index.find(*Entry("http://h/a")), a);
    EXPECT_EQ(a->chainPrev, nullptr);
    EXPECT_EQ(a->chainNext, c);
    EXPECT_EQ(c->chainPrev, a);
    EXPECT_EQ(b->chainNext, nullptr);
    EXPECT_EQ(b->chainPrev, c);
    // Again the tail moves: a, c, b becomes b, a, c, and now c must end the chain.
    ASSERT_EQ(index.find(*Entry("http://h/b")), b);
    EXPECT_EQ(b->chainNext, a);
    EXPECT_EQ(c->chainNext, nullptr);
    EXPECT_EQ(index.find(*Entry("http://h/c")), c);
}

// Bytes compare as signed values: 0xC3 is -61 and so sorts before "B", which is 66, and "b", which
// is 98. A name that begins another comes first, so "b" stands before "b:80". The names are
// inserted in a different order, so the sorting must come from InsertHost or HostsByName.
TEST(HostTest, SlotKeepsHostsInSignedByteOrderAndFindsThemExactly) {
    SchemeSlot slot;
    for (const char* name : {"m", "b", "B", "b:80", "\xc3\xa9"}) {
        // Run before each insert, this also shows that near matches don't count: "B" is not found
        // while "b" is there, nor "b:80".
        ASSERT_EQ(FindHost(slot, name), nullptr);
        InsertHost(slot, std::make_unique<CHost>(name, SchemeHttp));
    }
    std::string order;
    for (CHost* host : HostsByName(slot)) {
        order += host->name + ",";
    }
    EXPECT_EQ(order, "\xc3\xa9,B,b,b:80,m,");
    // Stops the test if the host is missing, because the next line reads through the pointer.
    ASSERT_NE(FindHost(slot, "b:80"), nullptr);
    EXPECT_EQ(FindHost(slot, "b:80")->name, "b:80");
    EXPECT_EQ(FindHost(slot, "M"), nullptr);
}

TEST(HostTest, OnlyFileHostsStartWithoutRobots) {
    EXPECT_EQ(CHost("localhost", SchemeFile).robotsState, RobotsNone);
    EXPECT_EQ(CHost("h", SchemeHttp).robotsState, RobotsUnknown);
    EXPECT_EQ(CHost("h", SchemeFtp).failState, HostOk);
}

TEST(UrlIdTest, FiveDigitsZeroPadded) {
    EXPECT_EQ(FormatUrlId(7), "00007");
    EXPECT_EQ(FormatUrlId(65535), "65535");
    EXPECT_EQ(SchemeOfName("gopher"), SchemeGopher);
    EXPECT_EQ(SchemeOfName("Gopher"), SchemeUnknown);
    // SchemeName gives a C string, so the characters are compared; EXPECT_EQ would compare two
    // addresses.
    EXPECT_STREQ(SchemeName(SchemeUnknown), "unknown");
    EXPECT_EQ(SchemeOfName("https"), SchemeHttps);
    EXPECT_STREQ(SchemeName(SchemeHttps), "https");
}

}  // namespace
}  // namespace gtrx
