// Gopher retrievals through the library's exports against gophernicus and the
// project's scripted server (tests/servers/gopher_script_server.py).
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/window.h"
#include "tests/e2e/gtrx_process.h"
#include "tests/netlib/trovel_test.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

// Ends its lines in LF alone and holds markup characters, so a test can see both the line ends and
// the escaping change on the way to the page.
const std::string kAboutText = "About <this> & that\nsecond line\n";
// The length 14 has to be given: built from the literal alone, the string would stop at the NUL
// and keep only the six bytes of "GIF89a". With the filler the picture is 5014 bytes, and its NUL,
// line ends and high bytes would show any treatment as text.
const std::string kPicture = std::string("GIF89a\0\r\n\x80\xff.\r\n", 14) + std::string(5000, 'p');

// A gopher hole laid out the way the library expects selectors: each begins
// with its item type character. gophernicus serves it, rewriting "/0/",
// "/1/" and "/I/" at the start of a selector to "/".
struct GopherHole {
    // The port goes into the command twice, once for inetd.py and once as gophernicus's own -p.
    // The command is only put together here; the process starts at the end of the body, when the
    // files it serves exist.
    GopherHole()
        : port(FreeLoopbackPort()),
          base("gopher://127.0.0.1:" + std::to_string(port)),
          server({"/usr/bin/python3",
                  GTRX_SOURCE_DIR "/tests/servers/inetd.py",
                  std::to_string(port),
                  "gophernicus",
                  "-h",
                  "127.0.0.1",
                  "-p",
                  std::to_string(port),
                  "-r",
                  root.path(),
                  "-nv",
                  "-nr",
                  "-ns",
                  "-nm",
                  "-nu",
                  "-na",
                  "-nt",
                  "-nf",
                  "-nh",
                  "-no",
                  "-nx",
                  "-R",
                  "/0/=/",
                  "-R",
                  "/1/=/",
                  "-R",
                  "/I/=/"},
                 root.file("server.log")) {
        std::string at = "\t127.0.0.1\t" + std::to_string(port) + "\n";
        // The first line has no tabs and so no selector; it comes out as plain text on the page,
        // while the other three become links.
        WriteFile(root.file("gophermap"), "Welcome to the test hole\n1Documents\t1/docs/" + at +
                                              "0About this hole\t0/about.txt" + at +
                                              "IA picture\tI/pic.gif" + at);
        WriteFile(root.file("about.txt"), kAboutText);
        WriteFile(root.file("pic.gif"), kPicture);
        // The directory must be there before its gophermap can be written into it.
        std::filesystem::create_directory(root.file("docs"));
        WriteFile(root.file("docs/gophermap"),
                  "0Read me\t0/docs/readme.txt" + at + "1Back to the top\t1/" + at);
        WriteFile(root.file("docs/readme.txt"), "read me\n");
        // gophernicus serves only what everybody may read.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path())) {
            // The bits are added to those present, so the owner keeps the access needed to remove
            // the tree. Directories need the execute bit to be entered; on the plain files it does
            // no harm.
            std::filesystem::permissions(
                entry.path(),
                std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                std::filesystem::perm_options::add);
        }
        // The recursive iterator yields what is below the root but not the root itself, which
        // therefore gets its bits separately.
        std::filesystem::permissions(
            root.path(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
            std::filesystem::perm_options::add);
        // Comes last so that no request can meet a missing file or one without its permissions.
        server.startAndWait(port);
    }

    // The order of these members matters. They are initialised from top to bottom, and the
    // initialisers of base and server read port and root. They are destroyed from bottom to top,
    // so the server goes before the directory it serves.
    TempDir root;
    int port;
    std::string base;
    ServerProcess server;
};

// The hole is built on the first call and then shared by the tests of this process, so they must
// leave its files as they are.
const GopherHole& Gophernicus() {
    static GopherHole hole;
    return hole;
}

// The statics are initialised in order on the first call, and the initialiser of base starts the
// server, so later calls only return the string. It has no slash at the end; callers add "/" and
// the selector.
const std::string& GopherScript() {
    static int port = FreeLoopbackPort();
    static TempDir logs;
    static ServerProcess server(
        {"/usr/bin/python3", GTRX_SOURCE_DIR "/tests/servers/gopher_script_server.py",
         std::to_string(port)},
        logs.file("gopher-script.log"));
    static std::string base = [] {
        server.startAndWait(port);
        return "gopher://127.0.0.1:" + std::to_string(port);
    }();
    return base;
}

class GopherClientTest : public TrovelTest {
  protected:
    // Clears the record first, so nothing from an earlier fetch, such as its result file name,
    // reaches the library. Tests that need a field set beforehand must call GoGetThisURL
    // themselves.
    int Get(const std::string& url) {
        record = {};
        return trovel.GoGetThisURL(url.c_str(), &record);
    }
    bool Contains(const std::string& text) { return Result().find(text) != std::string::npos; }
};

TEST_F(GopherClientTest, AMenuBecomesAPageOfTypedLinks) {
    const GopherHole& hole = Gophernicus();
    ASSERT_EQ(Get(hole.base + "/"), 1);
    EXPECT_EQ(record.internalType, 11);
    EXPECT_STREQ(record.contentType, "text/html");
    std::string at = "gopher://127.0.0.1:" + std::to_string(hole.port);
    // A link is the server's address, a slash and the selector as the menu gave it: "1/docs/"
    // becomes "/1/docs/", whose first character tells the library the item type when the link is
    // fetched.
    EXPECT_EQ(Result(),
              CrLf("<HTML>\n<BODY>\n<H1>Gopher: 127.0.0.1</H1><UL PLAIN>\n"
                   "<LI> Welcome to the test hole<p>\n"
                   "<LI> &folder; <A HREF=\"" +
                   at + "/1/docs/\">Documents</A><p>\n" + "<LI> &text.document; <A HREF=\"" + at +
                   "/0/about.txt\">About this hole</A><p>\n" + "<LI> &image; <A HREF=\"" + at +
                   "/I/pic.gif\">A picture</A><p>\n" + "\n</UL>\n</BODY>\n</HTML>\n"));
    // The result must be the only file left, so whatever the menu was received into may not stay
    // behind.
    EXPECT_EQ(TrbFiles(), std::vector<std::string>{record.resultFile});

    // Fetches the very link the first page gave for "Documents", which shows that written links
    // can be followed.
    ASSERT_EQ(Get(at + "/1/docs/"), 1);
    EXPECT_TRUE(Contains("<LI> &text.document; <A HREF=\"" + at +
                         "/0/docs/readme.txt\">Read me</A><p>\r\n"));
    EXPECT_TRUE(Contains("<LI> &folder; <A HREF=\"" + at + "/1/\">Back to the top</A><p>\r\n"));
}

TEST_F(GopherClientTest, ATextDocumentBecomesPreformattedTextWithItsMarkupEscaped) {
    ASSERT_EQ(Get(Gophernicus().base + "/0/about.txt"), 1);
    EXPECT_EQ(record.internalType, 10);
    EXPECT_STREQ(record.contentType, "text/html");
    // The length counts the document as received, not the page made from it: 32 characters with
    // two line ends widened to CRLF give 34.
    EXPECT_EQ(record.contentLength, CrLf(kAboutText).size());  // as gophernicus sends it
    // The blank line before the closing tag is expected: the text ends with its own CRLF and the
    // page adds another before "</PRE>".
    EXPECT_EQ(Result(), "<PRE>\r\nAbout &lt;this&gt; &amp; that\r\nsecond line\r\n\r\n</PRE>\r\n");
    EXPECT_STREQ(record.nativeFileName, "about.txt");

    ASSERT_EQ(Get(GopherScript() + "/0/markup"), 1);
    EXPECT_EQ(Result(),
              "<PRE>\r\nif a&lt;b &amp;&amp; c&gt;d then\r\n  &lt;PRE&gt;not a tag&lt;/PRE&gt;\r\n"
              "\r\n</PRE>\r\n");
}

TEST_F(GopherClientTest, AnImageIsStoredByteForByteWithTheCallersContentType) {
    record = {};
    // Set by hand and fetched without Get, which would wipe the field before the library saw it.
    strcpy(record.contentType, "left/alone");
    ASSERT_EQ(trovel.GoGetThisURL((Gophernicus().base + "/I/pic.gif").c_str(), &record), 1);
    EXPECT_EQ(record.internalType, 14);
    EXPECT_STREQ(record.contentType, "left/alone");
    EXPECT_EQ(Result(), kPicture);
    EXPECT_EQ(record.contentLength, kPicture.size());
}

TEST_F(GopherClientTest, TheRootMenuIsRequestedWithCrLfAlone) {
    ASSERT_EQ(Get(GopherScript() + "/"), 1);
    // The scripted server's menu shows the request it received as a Python bytes literal, so the
    // backslashes here are characters of the page. An empty selector leaves nothing but the line
    // end.
    EXPECT_TRUE(Contains("<LI> Request: b'\\r\\n'<p>")) << Result();
}

TEST_F(GopherClientTest, ASelectorIsSentAsOneLine) {
    struct Case {
        std::string selector;
        int result;
    };
    // A CR or LF inside the selector would end the request line early and send the rest as a line
    // of its own, so each of the three forms must be refused. A tab is legitimate, since it
    // separates a selector from its search words.
    const Case cases[] = {
        {"0/echo\r\nMAIL FROM:<a@example.org>", 0},
        {"0/echo\rMAIL FROM:<a@example.org>", 0},
        {"0/echo\nMAIL FROM:<a@example.org>", 0},
        {"0/echo\tsearch words", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        ASSERT_EQ(Get(GopherScript() + "/" + c.selector), c.result);
        if (c.result) {
            // The echoed text includes the leading type character, "0/echo" and not "/echo",
            // because the selector is sent whole.
            EXPECT_EQ(Result(), "<PRE>\r\n" + c.selector + "\r\n\r\n</PRE>\r\n");
        } else {
            EXPECT_EQ(trovel.UtlGetLastError(), 15u);
            EXPECT_TRUE(TrbFiles().empty());
        }
    }
}

TEST_F(GopherClientTest, UnusualMenuLinesGetTheirOwnEntriesOrNone) {
    ASSERT_EQ(Get(GopherScript() + "/1/odd"), 1);
    std::string at = GopherScript().substr(9);  // host:port
    std::string page = Result();
    struct Case {
        const char* what;
        std::string entry;
    };
    // Port 0 and a missing port both become 23 for the terminal types. An item without a selector
    // gets a link made of its type character alone, as in "/2" and "/7". Some entries stop before
    // the closing "<p>" and so check only the link and its text.
    const Case expected[] = {
        {"information line", "<LI> Welcome to the odd menu<p>\r\n"},
        {"error line", "<LI> Something went wrong<p>\r\n"},
        {"telnet, port 0",
         "<LI> &telnet; <A HREF=\"telnet://terminal.example:23/\">Old system</A>"},
        {"tn3270, no port",
         "<LI> &tn3270; <A HREF=\"tn3270://mainframe.example:23/\">Big iron</A>"},
        {"CSO, no selector", "<LI> &index; <A HREF=\"gopher://" + at + "/2\">Phone book</A>"},
        {"search, no selector", "<LI> &index; <A HREF=\"gopher://" + at + "/7\">Find things</A>"},
        {"markup in the text, a field after the port",
         "<LI> &text.document; <A HREF=\"gopher://" + at +
             "/0/fish\">Fish &amp; &lt;chips&gt;</A><p>\r\n"},
        {"after lines ending in LF alone",
         "<LI> &archive; <A HREF=\"gopher://" + at + "/5/files/a.zip\">An archive</A><p>\r\n"},
    };
    for (const Case& c : expected) {
        EXPECT_NE(page.find(c.entry), std::string::npos) << c.what << "\n" << page;
    }
    // The whole page is searched, so these may appear neither as text nor inside a link's address.
    for (const char* absent : {"without fields", "Only two tabs", "null.host", "error.host"}) {
        EXPECT_EQ(page.find(absent), std::string::npos) << absent;
    }
    // Odd lines in the menu must not keep the page from being closed properly.
    EXPECT_TRUE(page.ends_with("\r\n</UL>\r\n</BODY>\r\n</HTML>\r\n"));
}

TEST_F(GopherClientTest, SearchesGiveAMenuPageOrTheNoResultsPage) {
    ASSERT_EQ(Get(GopherScript() + "/7/find"), 1);
    EXPECT_EQ(record.internalType, 12);
    EXPECT_STREQ(record.contentType, "text/html");
    EXPECT_TRUE(Contains("\">First hit</A><p>\r\n"));
    EXPECT_TRUE(Contains("&folder; <A HREF=\"gopher://" + GopherScript().substr(9) +
                         "/1/hit2\">Second hit</A>"));

    // Get clears the record in between, so the content type checked next comes from this search,
    // and the result gets a file of its own instead of replacing the first.
    ASSERT_EQ(Get(GopherScript() + "/7/empty"), 1);
    EXPECT_STREQ(record.contentType, "text/html");
    EXPECT_EQ(Result(),
              "<HTML>\r\n<BODY>\r\n<UL PLAIN>The search produced no results.\r\n</UL>\r\n</BODY>"
              "\r\n</HTML>\r\n");
    EXPECT_EQ(TrbFiles().size(), 2u);  // the two results, no page left over
}

// Pages are written beside the file they replace, so that one on another
// file system is replaced too.
TEST_F(GopherClientTest, APageReplacesTheFileTheCallerNamed) {
    TempDir sameFileSystem;
    OtherFileSystemDir otherFileSystem;
    struct Case {
        std::string directory;
        std::string path;
        std::string pageStart;
    };
    const Case cases[] = {
        {sameFileSystem.path(), "/7/empty", "<HTML>\r\n<BODY>\r\n<UL PLAIN>The search"},
        {otherFileSystem.path(), "/7/empty", "<HTML>\r\n<BODY>\r\n<UL PLAIN>The search"},
        {otherFileSystem.path(), "/0/markup", "<PRE>\r\nif a&lt;b"},
    };
    for (const Case& c : cases) {
        // An empty path means no second file system was found. Only the cases that need one are
        // passed over; the first still runs.
        if (c.directory.empty()) {
            continue;
        }
        SCOPED_TRACE(c.directory + " " + c.path);
        std::string target = c.directory + "/page.html";
        // The target exists with other content before each fetch, also in the third case, which
        // uses the same file as the second.
        WriteFile(target, std::string(10000, 'o'));
        record = {};
        // Get is not used here because it would clear the file name just set.
        strcpy(record.resultFile, target.c_str());
        ASSERT_EQ(trovel.GoGetThisURL((GopherScript() + c.path).c_str(), &record), 1);
        EXPECT_STREQ(record.resultFile, target.c_str());
        EXPECT_TRUE(ReadFile(target).starts_with(c.pageStart)) << ReadFile(target);
        // The empty braces make the end iterator, so this counts the directory's entries: only the
        // target may be left, without the page that was written beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.directory), {}), 1);
        EXPECT_TRUE(TrbFiles().empty());
    }
    // Reported at the end so that the case on the same file system has been checked before the
    // test counts as skipped.
    if (otherFileSystem.path().empty()) {
        GTEST_SKIP() << "no file system apart from TMPDIR's";
    }
}

TEST_F(GopherClientTest, ANoServerFailsWithError1AndLeavesNoFile) {
    RecordingWindow window;
    trovel.SetProgressMeterHwnd(window.handle());
    std::string url = "gopher://" + RefusingServer().substr(7) + "/0/x";
    EXPECT_EQ(Get(url), 0);
    EXPECT_EQ(trovel.UtlGetLastError(), 1u);
    EXPECT_TRUE(TrbFiles().empty());
    std::vector<std::string> status = window.texts(TROVEL_STATUS_TEXT_MESSAGE);
    // Stops the test here if nothing was recorded, since front() and back() need at least one
    // element.
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.front(), "Connecting to: 127.0.0.1");
    // The last status text is a single blank, so a failed fetch does not leave "Connecting to"
    // showing.
    EXPECT_EQ(status.back(), " ");
}

// The batch program gathers the whole hole: every menu and text once, each
// page its own record, and the menus' links jumps to the documents' records.
TEST(GopherGatherTest, TheProgramGathersAMenuTreeWithJumpLinks) {
    // Uses no library fixture, because the program runs as a process of its own and is judged by
    // its log and its output file.
    TempDir work;
    std::string dest = work.file("hole.nfo");
    GtrxResult result = RunGtrx({"--url", Gophernicus().base + "/", "--dest", dest, "--depth", "3",
                                 "--seconds", "0", "--log", work.file("run.log")},
                                kGtrxProgram, work.path());
    ASSERT_EQ(result.status, 0) << result.output;
    std::string log = ReadFile(work.file("run.log"));
    std::string flat = ReadFile(dest);
    const std::string at = Gophernicus().base;
    // "/" and "/1/" lead to the same menu on the server but are different URLs, so both must show
    // up in the log.
    for (const std::string& url : {at + "/", at + "/1/docs/", at + "/0/about.txt",
                                   at + "/I/pic.gif", at + "/0/docs/readme.txt", at + "/1/"}) {
        EXPECT_NE(log.find("Converted URL:  \"" + url + "\""), std::string::npos) << url;
    }
    // Records are numbered level by level: the root menu's documents come first, with Documents as
    // 2 and About as 3, and "Read me", found only in the menu below, follows as 5.
    for (const char* jump :
         {"<JD:\"00001#\">", "<JD:\"00002#\">", "<JL:Jump,\"00002#\">Documents",
          "<JL:Jump,\"00003#\">About this hole", "<JL:Jump,\"00005#\">Read me"}) {
        EXPECT_NE(flat.find(jump), std::string::npos) << jump;
    }
}

TEST_F(GopherClientTest, ADripEndsAtTheTransferTimeLimit) {
    std::vector<uintptr_t> errors;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FetchWithTimeLimit(GopherScript() + "/0/drip", 1000, &errors), 0);
    // The bound is well above the limit to allow for a slow machine, yet still requires that the
    // fetch is cut off.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(errors.back(), 50u);
    EXPECT_TRUE(TrbFiles().empty());
}

TEST_F(GopherClientTest, AbortEndsAStalledTransferWithError10) {
    RecordingWindow window;
    RecordingWindow traceWindow;
    trovel.SetProgressMeterHwnd(window.handle());
    trovel.TraceToWindow(1, traceWindow.handle());
    // Get blocks this thread until the transfer ends, so the abort has to come from a hook, once
    // the window has seen received bytes. Declared after the windows, the object is destroyed
    // before the one its lambda refers to.
    AbortFromHook abort(trovel, [&] { return window.receivedBytes(); });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Get(GopherScript() + "/I/stall"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(abort.result(), 1);
    EXPECT_EQ(trovel.UtlGetLastError(), 10u);
    EXPECT_TRUE(TrbFiles().empty());
    // Delivers trace messages still waiting in the window's queue; without this the line looked
    // for below might not be recorded yet.
    platform::PumpWindowMessages(traceWindow.handle());
    std::vector<std::string> trace = traceWindow.texts(TROVEL_TRACE_LINE_MESSAGE);
    EXPECT_NE(std::find(trace.begin(), trace.end(),
                        "Trovel.dll --> Abort requested for transaction in progress: Gopher"),
              trace.end());
}

}  // namespace
}  // namespace gtrx::test
