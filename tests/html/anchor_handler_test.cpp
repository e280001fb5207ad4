// Named anchors, jump links and program links.
#include <gtest/gtest.h>

#include <vector>

#include "tests/html/converter_fixture.h"

namespace gtrx {
namespace {

// Remembers how each link was asked for.
class RecordingRun : public LocalConversionRun {
  public:
    // The strings are copies, since what the views passed to resolveLink() point to may end with
    // the call.
    struct Request {
        uint8_t level;
        std::string reference;
        std::string base;
        bool follow;
    };
    Link resolveLink(uint8_t level, std::string_view reference, std::string_view base,
                     bool follow) override {
        requests.push_back({level, std::string(reference), std::string(base), follow});
        return LocalConversionRun::resolveLink(level, reference, base, follow);
    }
    std::vector<Request> requests;
};

class AnchorTest : public test::ConverterTest {
  protected:
    // Lists "http://h/d/b.html" as document 34.
    void ListDocument34() {
        // list() numbers documents from 1 in order of listing, so 33 fillers leave 34 for the
        // next.
        for (int i = 1; i < 34; ++i) {
            run.list("http://other/" + std::to_string(i));
        }
        ASSERT_EQ(run.list("http://h/d/b.html"), 34u);
    }
};

TEST_F(AnchorTest, NamedAnchorIsAJumpDestination) {
    // The document under test is number 12. A name becomes that number in five digits, '#' and the
    // name itself, the same form that jump links use as their target.
    EXPECT_EQ(ConvertBody("<A NAME=\"top\">x</A>"), "<JD:\"00012#top\">x\r\n");
}

TEST_F(AnchorTest, FragmentLinkJumpsWithinTheDocument) {
    EXPECT_EQ(ConvertBody("<A HREF=\"#top\">x</A>"), "<JL:Jump,\"00012#top\">x\r\n<EL>");
}

TEST_F(AnchorTest, LinkToAListedDocumentJumpsToIt) {
    ListDocument34();
    EXPECT_EQ(ConvertBody("<A HREF=\"b.html\">x</A>"), "<JL:Jump,\"00034#\">x\r\n<EL>");
    EXPECT_EQ(ConvertBody("<A HREF=\"b.html#part2\">x</A>"), "<JL:Jump,\"00034#part2\">x\r\n<EL>");
    // A listed document is reached by a jump even when links are not followed; following matters
    // for those not yet listed.
    options.followLinks = false;
    EXPECT_EQ(ConvertBody("<A HREF=\"/d/b.html\">x</A>"), "<JL:Jump,\"00034#\">x\r\n<EL>");
}

TEST_F(AnchorTest, AttributesCountInAnyOrderAndQuoting) {
    ListDocument34();
    options.followLinks = false;
    struct Case {
        const char* html;
        const char* body;
    };
    // NAME and ID give a destination each, but equal values give just one. Neither owes an EL at
    // the end tag; only the link does. With following off, a wrongly read HREF would find no
    // listed document and leave plain text.
    const Case cases[] = {
        {"<A HREF=\"b.html\" CLASS=x>y</A>", "<JL:Jump,\"00034#\">y\r\n<EL>"},
        {"<a class=\"reference internal\" href=\"b.html#s\">y</a>",
         "<JL:Jump,\"00034#s\">y\r\n<EL>"},
        {"<A TARGET=_top TITLE='a \"quote\"' HREF='b.html'>y</A>", "<JL:Jump,\"00034#\">y\r\n<EL>"},
        {"<a\nhref =\n b.html >y</a>", "<JL:Jump,\"00034#\">y\r\n<EL>"},
        {"<A CLASS=x NAME=top>y</A>", "<JD:\"00012#top\">y\r\n"},
        {"<a id=\"top\" class=x>y</a>", "<JD:\"00012#top\">y\r\n"},
        // A destination and a link in one anchor: the destination first.
        {"<A HREF=#end NAME=top>y</A>", "<JD:\"00012#top\"><JL:Jump,\"00012#end\">y\r\n<EL>"},
        {"<A NAME=n ID=i>y", "<JD:\"00012#n\"><JD:\"00012#i\">y\r\n"},
        {"<A NAME=same ID=same>y", "<JD:\"00012#same\">y\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertBody(c.html), c.body) << c.html;
    }
}

// Any element's id is a destination that fragment links reach. One met
// before the document's header, or inside a link, follows it.
TEST_F(AnchorTest, IdentifiersOfAnyElementAreDestinations) {
    // The identifier's code comes after its element's record break, so the jump lands in the new
    // record and not at the end of the one before.
    EXPECT_EQ(ConvertBody("<A HREF=\"#s1\">go</A><H2 id=\"s1\">Title</H2><p id=p2>x"),
              "<JL:Jump,\"00012#s1\">go\r\n<EL><RD:\"Heading 2\"><JD:\"00012#s1\">Title\r\n"
              "<RD><RD><JD:\"00012#p2\">x\r\n");
    // Both identifiers are met before the header is written, so they are kept and follow it in the
    // order met. The heading's record break comes even before the header.
    EXPECT_EQ(Convert("<html id=top><div ID='main'><h1>T</h1>"),
              "<RD:\"Heading 1\">" + test::kDocumentHeader +
                  "<JD:\"00012#top\"><JD:\"00012#main\">T\r\n<RD>");
    // An ID after a tag's first block of bytes, and in its last one.
    EXPECT_EQ(ConvertBody("<div class=\"note\" id=end>x<p class=\"admonition\" ID=\"t\">y"),
              "<JD:\"00012#end\">x\r\n<RD><JD:\"00012#t\">y\r\n");
    // The span starts inside the link, so its destination waits for the EL and ends up before c
    // instead of b.
    EXPECT_EQ(ConvertBody("<a href=#x>a <span id=in>b</span></a>c"),
              "<JL:Jump,\"00012#x\">a \r\nb\r\n<EL><JD:\"00012#in\">c\r\n");
    // Values are decoded; bytes beyond ASCII are percent-encoded in the name,
    // so that an encoded fragment link reaches them.
    EXPECT_EQ(ConvertBody("<a href=\"#caf%C3%A9\">a</a><span id=\"caf&eacute;\">b"),
              "<JL:Jump,\"00012#caf%C3%A9\">a\r\n<EL><JD:\"00012#caf%C3%A9\">b\r\n");
    // An empty ID names nothing, and text in a comment that looks like an attribute is not one.
    EXPECT_EQ(ConvertBody("<b id=\"\">x</b><!-- id=y -->"), "<BD+>x\r\n<BD->");
}

TEST_F(AnchorTest, ReferencesInALinkAreDecodedBeforeItIsResolved) {
    std::string out = Convert(
        "<A HREF=\"x.cgi?a=1&amp;b=2&#38;c=3\">y</A>"
        "<A HREF='caf&eacute;.html'>z</A>");
    // The named and the numeric reference both become a plain '&'; left undecoded, they would put
    // a different URL on the list. The accented letter is decoded first and then percent-encoded
    // as its two UTF-8 bytes, C3 A9.
    EXPECT_EQ(run.listed(), (std::vector<std::string>{"http://h/d/x.cgi?a=1&b=2&c=3",
                                                      "http://h/d/caf%C3%A9.html"}));
}

TEST_F(AnchorTest, BaseHrefIsTheBaseOfLinksAndImages) {
    struct Case {
        const char* html;
        std::vector<std::string> listed;
    };
    // A relative BASE is itself resolved against the document's URL: sub/ puts links below
    // /d/sub/, and ../p.html climbs back to /d/p.html. In sub/x.html the last part is dropped
    // before a link is added. A BASE that cannot serve, such as a mailto one, leaves the
    // document's URL in force.
    const Case cases[] = {
        {"<BASE HREF=\"http://other/dir/\"><A HREF=p.html>x</A><A HREF=/q.html>y</A>",
         {"http://other/dir/p.html", "http://other/q.html"}},
        {"<base href='sub/'><a href='../p.html#f'>x</a>", {"http://h/d/p.html"}},
        {"<base href='sub/x.html'><a href='p.html'>x</a>", {"http://h/d/sub/p.html"}},
        // Only the first BASE counts; one without HREF none.
        {"<base target=_top><base href=one/><base href=two/><a href=p>x</a>", {"http://h/d/one/p"}},
        {"<base href=\"mailto:x\"><a href=p.html>x</a>", {"http://h/d/p.html"}},
    };
    for (const Case& c : cases) {
        LocalConversionRun fresh;
        Convert(Document(c.html), fresh);
        EXPECT_EQ(fresh.listed(), c.listed) << c.html;
    }
    // A fragment link stays within the document whatever the base.
    EXPECT_EQ(ConvertBody("<BASE HREF=\"http://other/\"><A HREF=#top>x</A>"),
              "<JL:Jump,\"00012#top\">x\r\n<EL>");
}

// Pages that a document names only in its head (a general index, the next
// chapter) are gathered; style sheets, icons, and pages whose type says
// they are no text to read (an OpenSearch description), are not.
TEST_F(AnchorTest, LinkElementsToPagesOfTheWorkListThemAndWriteNothing) {
    struct Case {
        const char* html;
        std::vector<std::string> listed;
    };
    // REL is a list of words compared whole and without regard to case: contents up counts, nextx
    // does not. An element needs both REL and HREF, and a bare fragment leads to no other page.
    // TYPE is judged without its parameters and case, so text/html with a charset passes, text/xml
    // does not, and an empty one counts as none given.
    const Case cases[] = {
        {"<link rel=\"index\" title=\"Index\" href=\"genindex.html\">"
         "<link rel=\"search\" href=\"search.html\"><LINK REL=Next HREF=\"b.html#top\">",
         {"http://h/d/genindex.html", "http://h/d/search.html", "http://h/d/b.html"}},
        {"<link rel=\"prev\" href=\"../a.html\"><link rel=\"contents up\" href=\"/toc.html\">",
         {"http://h/a.html", "http://h/toc.html"}},
        {"<base href=\"sub/\"><link rel=\"next\" href=\"n.html\">", {"http://h/d/sub/n.html"}},
        {"<link rel=\"stylesheet\" href=\"s.css\"><link rel=\"icon\" href=\"i.png\">"
         "<link rel=\"alternate\" href=\"fr.html\"><link rel=\"nextx\" href=\"x.html\">"
         "<link href=\"norel.html\"><link rel=\"next\"><link rel=next href=\"#here\">",
         {}},
        {"<link rel=\"search\" type=\"application/opensearchdescription+xml\" "
         "href=\"_static/opensearch.xml\"><link rel=next type=\"text/xml\" href=\"n.xml\">"
         "<link rel=\"contents\" type=\"text/html; charset=utf-8\" href=\"toc.html\">"
         "<link rel=\"help\" type=\"TEXT/PLAIN\" href=\"help.txt\">"
         "<link rel=\"index\" type=\"\" href=\"i.html\">",
         {"http://h/d/toc.html", "http://h/d/help.txt", "http://h/d/i.html"}},
    };
    for (const Case& c : cases) {
        LocalConversionRun fresh;
        // The empty result shows that not even the document header is written when a page has
        // nothing but such elements.
        EXPECT_EQ(Convert(Document(c.html), fresh), "") << c.html;
        EXPECT_EQ(fresh.listed(), c.listed) << c.html;
    }
}

TEST_F(AnchorTest, FollowedLinkJoinsTheListOneLevelDeeper) {
    RecordingRun recording;
    // Links are asked for with the page's level plus one, here 3 + 1 = 4. The fragment is cut off
    // before asking and put back in the jump, so s is in the output but not in the request. The
    // jump's number is 1 because this run's list was empty.
    level = 3;
    std::string out = Convert(Document("<A HREF=\"c.html#s\">x</A>"), recording);
    ASSERT_EQ(recording.requests.size(), 1u);
    EXPECT_EQ(recording.requests[0].level, 4);
    EXPECT_EQ(recording.requests[0].reference, "c.html");
    EXPECT_EQ(recording.requests[0].base, "http://h/d/a.html");
    EXPECT_TRUE(recording.requests[0].follow);
    EXPECT_EQ(recording.listed(), std::vector<std::string>{"http://h/d/c.html"});
    EXPECT_NE(out.find("<JL:Jump,\"00001#s\">"), std::string::npos) << out;
}

// A followed link lists or is refused each time, which the run does; a link
// that is not followed gets the same answer each time and is asked once.
TEST_F(AnchorTest, RepeatedLinksGoToTheRunOnceOnlyWhenNotFollowed) {
    const std::string page =
        "<A HREF=\"c.html#1\">x</A><A HREF=\"c.html#2\">y</A><A HREF=\"d.html\">z</A>"
        "<A HREF=\"c.html\">w</A>";
    for (bool follow : {true, false}) {
        options.followLinks = follow;
        RecordingRun recording;
        // Listed beforehand as number 1, so that c.html gives a jump in the round without
        // following as well.
        recording.list("http://h/d/c.html");
        std::string out = Convert(Document(page), recording);
        std::vector<std::string> asked;
        for (const RecordingRun::Request& request : recording.requests) {
            asked.push_back(request.reference);
        }
        // Without following, the three links to c.html share one request, since they differ only
        // in their fragments. With it, each of the four links asks, in page order. Either way a
        // jump must carry its own link's fragment.
        std::vector<std::string> expected = {"c.html", "d.html"};
        if (follow) {
            expected = {"c.html", "c.html", "d.html", "c.html"};
        }
        EXPECT_EQ(asked, expected);
        for (std::string jump :
             {"<JL:Jump,\"00001#1\">x", "<JL:Jump,\"00001#2\">y", "<JL:Jump,\"00001#\">w"}) {
            EXPECT_NE(out.find(jump), std::string::npos) << jump << out;
        }
    }
}

TEST_F(AnchorTest, UnlistedLinkStartsTheBrowserOrStaysText) {
    options.followLinks = false;
    EXPECT_EQ(ConvertBody("<A HREF=c.html>x</A>"), "x\r\n");
    EXPECT_TRUE(run.listed().empty());

    options.browser = "C:\\WEB\\VIEW.EXE";
    // The leading y brings the document header out first, so the output ends with the link alone.
    // The browser gets the resolved URL with its fragment, after a space.
    std::string out = Convert("y<A HREF=c.html#f>x</A>");
    EXPECT_TRUE(
        out.ends_with("y\r\n<PL:Program,\"C:\\WEB\\VIEW.EXE http://h/d/c.html#f\">x\r\n<EL>"))
        << out;
}

TEST_F(AnchorTest, InvalidReferenceGoesToTheBrowserAsWritten) {
    options.browser = "B";
    // A mailto reference is not made absolute but follows the browser's path as it stands. Without
    // a browser only the text remains.
    std::string out = Convert("y<A HREF=\"mailto:me@h\">x</A>");
    EXPECT_TRUE(out.ends_with("y\r\n<PL:Program,\"B mailto:me@h\">x\r\n<EL>")) << out;
    options.browser.clear();
    EXPECT_EQ(ConvertBody("<A HREF=\"mailto:me@h\">x</A>"), "x\r\n");
}

TEST_F(AnchorTest, AnAnchorClosesTheOpenLink) {
    // The second anchor's start tag writes the EL that the first still owes, whether it holds a
    // link or only a name. With only a name, the end tag then finds no open link and adds no
    // second EL.
    EXPECT_EQ(ConvertBody("<A HREF=a.html>one<A HREF=b.html>two</A>"),
              "<JL:Jump,\"00001#\">one\r\n<EL><JL:Jump,\"00002#\">two\r\n<EL>");
    EXPECT_EQ(ConvertBody("<A HREF=#a>one<A NAME=b>two</A>"),
              "<JL:Jump,\"00012#a\">one\r\n<EL><JD:\"00012#b\">two\r\n");
}

TEST_F(AnchorTest, AnchorsWithoutALinkWriteNothing) {
    EXPECT_EQ(ConvertBody("<A>y</A>"), "y\r\n");
    EXPECT_EQ(ConvertBody("<A TARGET=\"x\" CLASS=y>y</A>"), "y\r\n");
    // A link without a value owes no EL.
    EXPECT_EQ(ConvertBody("<A HREF<I>y</A>"), "<IT+>y\r\n");
    // An empty HREF counts as no link; it neither jumps to the page itself nor joins the list.
    EXPECT_EQ(ConvertBody("<A HREF=\"\">y</A>"), "y\r\n");
    EXPECT_TRUE(run.listed().empty());
}

TEST_F(AnchorTest, QuotesInNamesCannotEndTheCodesString) {
    // The code's string ends at a quote, so one inside a name is written as %22, as it is below in
    // a URL and in the browser's path.
    EXPECT_EQ(ConvertBody("<A NAME='a\"b'>x"), "<JD:\"00012#a%22b\">x\r\n");
    options.browser = "B";
    std::string out = Convert("y<A HREF='mailto:a\"b'>x");
    EXPECT_TRUE(out.ends_with("<PL:Program,\"B mailto:a%22b\">x\r\n<EL>")) << out;
    // Nor can the browser's path, a setting.
    options.browser = "/opt/B\">\r\n<PL:Program,\"/bin/sh";
    // CR and LF in the path are encoded as %0D%0A too, while the angle brackets stay as they are
    // within the quoted string.
    out = Convert("y<A HREF='mailto:a'>x");
    EXPECT_TRUE(
        out.ends_with("<PL:Program,\"/opt/B%22>%0D%0A<PL:Program,%22/bin/sh mailto:a\">x\r\n<EL>"))
        << out;
}

TEST_F(AnchorTest, ProgramLinkHandsTheUrlOverAsOneArgument) {
    options.followLinks = false;
    options.browser = "/usr/bin/firefox";
    struct Case {
        const char* href;
        const char* target;
    };
    // The code holds one command line: the browser's path, a space and the target. Spaces in the
    // target become %20 so that it stays one argument. The control bytes are encoded one for one,
    // while 0xE9 is read as an accented e and gives its UTF-8 bytes C3 A9.
    const Case cases[] = {
        {"http://other.example/a b --kiosk", "http://other.example/a%20b%20--kiosk"},
        {"javascript:alert(1) --flag", "javascript:alert(1)%20--flag"},
        {"c.html#f --x", "http://h/d/c.html#f%20--x"},
        {"mailto:a\"b\x1F\x7F\x01\xE9", "mailto:a%22b%1F%7F%01%C3%A9"},
        {"http://h/caf\xE9", "http://h/caf%C3%A9"},
    };
    for (const Case& c : cases) {
        std::string out = Convert(std::string("y<A HREF='") + c.href + "'>x</A>");
        EXPECT_NE(out.find(std::string("<PL:Program,\"/usr/bin/firefox ") + c.target + "\">x"),
                  std::string::npos)
            << out;
    }
}

// A reference that is no URL goes to the browser as written, but never
// when it would be read as one of the browser's options: the link's text
// then stays text. One that resolves is a URL whatever its path.
TEST_F(AnchorTest, ProgramLinkNeverHandsTheBrowserAnOption) {
    options.followLinks = false;
    options.browser = "/usr/bin/firefox";
    struct Case {
        std::string href;
        std::string argument;  // empty: no program link
    };
    // The control character in the first three keeps them from resolving, and a reference kept as
    // written may not begin with a dash. The leading space of the third does not hide its dash.
    // The last resolves to a full URL, whose dashes sit in the path.
    const Case cases[] = {
        {"--proxy-server=127.0.0.1:8080&#1;", ""},
        {"-private-window&#1;#f", ""},
        {" --kiosk\x01", ""},
        {"--kiosk", "http://h/d/--kiosk"},
    };
    for (const Case& c : cases) {
        std::string out = Convert("y<A HREF='" + c.href + "'>x</A>z");
        std::string link = "<PL:Program,\"/usr/bin/firefox " + c.argument + "\">x\r\n<EL>z\r\n";
        // The z after the end tag shows that the text goes on and, where there is a link, that it
        // was closed first.
        EXPECT_TRUE(out.ends_with(c.argument.empty() ? "y\r\nx\r\nz\r\n" : "y\r\n" + link))
            << c.href << "\n"
            << out;
    }
}

TEST_F(AnchorTest, LinkOpenAtTheEndIsClosed) {
    EXPECT_EQ(ConvertBody("<A HREF=#x>y"), "<JL:Jump,\"00012#x\">y\r\n<EL>");
    // A destination with no text after it is still written, and the link already closed gets no
    // second EL at the end.
    EXPECT_EQ(ConvertBody("<A HREF=#x>y</A><A NAME=z>"),
              "<JL:Jump,\"00012#x\">y\r\n<EL><JD:\"00012#z\">");
}

TEST_F(AnchorTest, HeaderComesBeforeAnAnchorThatStartsTheDocument) {
    ListDocument34();
    options.followLinks = false;
    // With a browser set, the header's note holds a program link to the page itself. A link opened
    // before the header would therefore wrap around another one, and a named anchor would land
    // ahead of the page's own destination.
    options.browser = "B";
    const std::string header =
        "<NT:1.31944,0.69444><PL:Program,\"B http://h/d/a.html\">"
        "http://h/d/a.html<EL><CR>URL ID: 00012#</NT><JD:\"00012#\">";
    struct Case {
        const char* html;
        const char* body;
    };
    const Case cases[] = {
        {"<A HREF=\"b.html\">Home</A>", "<JL:Jump,\"00034#\">Home\r\n<EL>"},
        {"<A HREF=\"#top\">Up</A>", "<JL:Jump,\"00012#top\">Up\r\n<EL>"},
        {"<A HREF=\"http://o/\">Out</A>", "<PL:Program,\"B http://o/\">Out\r\n<EL>"},
        {"<A NAME=\"top\">Top</A>", "<JD:\"00012#top\">Top\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(c.html), header + c.body) << c.html;
    }
}

}  // namespace
}  // namespace gtrx
