// News retrievals through the library's exports against the project's news
// server (tests/servers/nntp_server.py).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"
#include "tests/netlib/trovel_test.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

// One news server process with the given options; "127.0.0.1:<port>" names
// it for SetNewsServer.
class NewsServer {
  public:
    explicit NewsServer(std::vector<std::string> options = {}) : port_(FreeLoopbackPort()) {
        std::vector<std::string> argv = {"/usr/bin/python3",
                                         GTRX_SOURCE_DIR "/tests/servers/nntp_server.py",
                                         std::to_string(port_)};
        // Extra options follow the port as separate arguments, so an option with a value takes two
        // elements, as in {"--greeting", "400 Not now"}.
        argv.insert(argv.end(), options.begin(), options.end());
        server_ = std::make_unique<ServerProcess>(argv, logs_.file("nntp.log"));
        server_->startAndWait(port_);
    }
    std::string name() const { return "127.0.0.1:" + std::to_string(port_); }

  private:
    // Members are destroyed in reverse order, so the server object goes first and the directory
    // that holds its log goes last.
    TempDir logs_;
    int port_;
    std::unique_ptr<ServerProcess> server_;
};

// The server starts on the first call and is shared by all later tests of the process. The library
// may therefore still hold a connection to it from an earlier test.
const NewsServer& News() {
    static NewsServer server;
    return server;
}

// Article numbers listed on an overview page, in order.
std::vector<int> ListedArticles(const std::string& page) {
    std::vector<int> numbers;
    const std::string marker = "<B>Article ";
    // The search resumes one character past the last hit, so no marker is counted twice.
    for (size_t at = page.find(marker); at != std::string::npos; at = page.find(marker, at + 1)) {
        // std::stoi stops at the first character that is no digit: "950</B> - User 950" gives 950.
        // It throws if no number follows the marker.
        numbers.push_back(std::stoi(page.substr(at + marker.size())));
    }
    return numbers;
}

class NntpClientTest : public TrovelTest {
  protected:
    void SetUp() override {
        TrovelTest::SetUp();
        // Set again for every test, because some tests point the library at another server and
        // leave it there. The name is host and port without a scheme.
        ASSERT_EQ(trovel.SetNewsServer(News().name().c_str()), 1);
        trovel.SetProgressMeterHwnd(window.handle());
    }
    int Get(const std::string& url) {
        // An emptied record has no result file name, so the library picks the file itself. Tests
        // that want a target of their own fill record.resultFile and call GoGetThisURL directly.
        record = {};
        return trovel.GoGetThisURL(url.c_str(), &record);
    }
    bool Contains(const std::string& text) { return Result().find(text) != std::string::npos; }
    // The paging links are fixed names in place of a group. They carry neither group nor range, so
    // the library has to remember both from the page before.
    bool HasPreviousLink() { return Contains("news:zz__prevrange"); }
    bool HasNextLink() { return Contains("news:zz__nextrange"); }
    // How often the library connected to a news server since the window was
    // last cleared.
    size_t Connections() const {
        // Counts the status texts the window has recorded, so a test that wants the connections of
        // one request clears the window just before it.
        std::vector<std::string> status = window.texts(TROVEL_STATUS_TEXT_MESSAGE);
        return std::count_if(status.begin(), status.end(), [](const std::string& text) {
            return text.starts_with("Connecting to: ");
        });
    }

    RecordingWindow window;
};

// Must run first: no news server has been set in this process yet.
TEST(NntpWithoutServerTest, ANewsRequestWithoutNewsServerFailsWith17) {
    // This is a plain TEST because the fixture's SetUp would set a news server. It therefore has
    // to start the library itself.
    const TrovelLibrary& trovel = Trovel();
    ASSERT_EQ(trovel.StartupTrovel(), 1);
    // A name with "@" asks for an article, one without it for a group. Both must fail in the same
    // way.
    for (const char* url : {"news:test.small", "news:a@b"}) {
        FetchRecord record{};
        EXPECT_EQ(trovel.GoGetThisURL(url, &record), 0) << url;
        EXPECT_EQ(trovel.UtlGetLastError(), 17u) << url;
    }
}

TEST_F(NntpClientTest, TheFirstPageOfAGroupListsItsNewestArticles) {
    ASSERT_EQ(Get("news:test.big"), 1);
    // The type tells the kinds of page apart: 30 here for a group asked for by name, 32 for a page
    // reached through a paging link, 31 for an article.
    EXPECT_EQ(record.internalType, 30);
    std::vector<int> listed = ListedArticles(Result());
    // Both ends of the range are listed: 950 to 1000 is 51 articles, not 50.
    ASSERT_EQ(listed.size(), 51u);
    EXPECT_EQ(listed.front(), 950);
    EXPECT_EQ(listed.back(), 1000);
    EXPECT_TRUE(Result().starts_with(
        "<HTML>\r\n<TITLE>test.big</TITLE>\r\n<H1>test.big</H1>\r\n<BODY>\r\n<UL PLAIN>\r\n"
        "<LI><A HREF=\"news:zz__prevrange\"><B><I>Previous articles...</B></I></A>\r\n"
        "<LI><A HREF=\"news:950.test.big@example.com\"><B>Article 950</B> - User 950</A>\r\n"))
        << Result();
    EXPECT_TRUE(Result().ends_with("</A>\r\n\r\n</UL>\r\n</BODY>\r\n</HTML>\r\n"));
    EXPECT_FALSE(HasNextLink());
    // The finished page is the one file left, so nothing used while making it stays behind.
    EXPECT_EQ(TrbFiles(), std::vector<std::string>{record.resultFile});
}

TEST_F(NntpClientTest, PagingLinksMoveTheRangeWithinTheGroup) {
    ASSERT_EQ(Get("news:test.big"), 1);
    ASSERT_EQ(Get("news:zz__prevrange"), 1);
    EXPECT_EQ(record.internalType, 32);
    std::vector<int> listed = ListedArticles(Result());
    // Neighbouring pages share one article: this page runs from 900 to 950, and 950 was also the
    // first article of the newest page.
    EXPECT_EQ(listed.front(), 900);
    EXPECT_EQ(listed.back(), 950);
    EXPECT_TRUE(HasPreviousLink());
    EXPECT_TRUE(HasNextLink());
    ASSERT_EQ(Get("news:zz__nextrange"), 1);
    listed = ListedArticles(Result());
    EXPECT_EQ(listed.front(), 950);
    EXPECT_EQ(listed.back(), 1000);

    // A group of eleven articles fits one page; paging stays within it.
    ASSERT_EQ(Get("news:test.small"), 1);
    EXPECT_EQ(ListedArticles(Result()).size(), 11u);
    EXPECT_FALSE(HasPreviousLink());
    EXPECT_FALSE(HasNextLink());
    ASSERT_EQ(Get("news:zz__prevrange"), 1);
    // The group holds 990 to 1000. Paging past either end gives a page with just the article at
    // that end, not an empty page or a failure.
    EXPECT_EQ(ListedArticles(Result()), std::vector<int>{990});
    ASSERT_EQ(Get("news:zz__nextrange"), 1);
    EXPECT_EQ(ListedArticles(Result()), std::vector<int>{1000});
}

TEST_F(NntpClientTest, GroupsWithoutArticlesOrUnknownToTheServer) {
    ASSERT_EQ(Get("news:test.empty"), 1);
    EXPECT_TRUE(ListedArticles(Result()).empty());
    // 423 is the NNTP reply for a range without articles. It must not show up in the page as if it
    // were text.
    EXPECT_FALSE(Contains("423"));

    EXPECT_EQ(Get("news:no.such.group"), 0);
    // Requests for a group end with error 22, those for an article with 23. Error 21 is kept for a
    // server that can't be reached or used.
    EXPECT_EQ(trovel.UtlGetLastError(), 22u);
    EXPECT_STREQ(record.resultFile, "");
    EXPECT_EQ(TrbFiles().size(), 1u);  // the page of the empty group
}

TEST_F(NntpClientTest, AGroupNameLongerThanTheReplyPieceIsKeptWhole) {
    // The name has 5 + 70 = 75 characters.
    std::string group = "test." + std::string(70, 'g');
    ASSERT_EQ(Get("news:" + group), 1);
    EXPECT_TRUE(Result().starts_with("<HTML>\r\n<TITLE>" + group + "</TITLE>"));
    EXPECT_EQ(ListedArticles(Result()).size(), 3u);
    // The paging request names no group, so it also shows that the long name was remembered whole.
    ASSERT_EQ(Get("news:zz__prevrange"), 1);
    EXPECT_EQ(ListedArticles(Result()), std::vector<int>{1});
}

TEST_F(NntpClientTest, AnArticleShowsChosenHeadersAndItsBodyAsText) {
    ASSERT_EQ(Get("news:special@example.com"), 1);
    EXPECT_EQ(record.internalType, 31);
    // Angle brackets and ampersands become entities in the text, while the mailto link has them
    // percent-encoded. NNTP doubles a dot at the start of a line, so the body's "." line travels
    // as ".." and has to lose one dot without being taken for the end.
    EXPECT_EQ(Result(),
              "<HTML>\r\n<BODY>\r\n<UL PLAIN>\r\n<PRE>"
              "From: <A HREF=\"mailto:Jane%20Doe%20%3Cjane@example.com%3E\">Jane Doe "
              "&lt;jane@example.com&gt;</A>\r\n"
              "Newsgroups: test.misc\r\n"
              "Subject: A subject line that goes on and on well past sixty-four characters... "
              "\r\n"
              "Date: Mon, 6 Jan 2025 10:00:00 +0000\r\n"
              "Organization: Example &amp; Sons\r\n"
              "References: &lt;older@example.com&gt;\r\n"
              "</PRE>\r\n<HR>\r\n<PRE>"
              "Dear &lt;readers&gt; &amp; friends,\r\n"
              ".\r\n"
              ".a line that begins with a dot\r\n"
              "\r\n"
              "the end\r\n"
              "</PRE>\r\n</UL>\r\n</BODY>\r\n</HTML>\r\n");

    ASSERT_EQ(Get("news:990.test.small@example.com"), 1);
    // Subject follows From directly here, whereas the article above has Newsgroups between them. A
    // header that isn't shown leaves no blank line.
    EXPECT_TRUE(Contains(
        "From: <A HREF=\"mailto:user990@example.com\">User 990</A>\r\nSubject: Article 990\r\n"));
}

TEST_F(NntpClientTest, ARefusedArticleGivesAPageWithTheRefusal) {
    // The refusal counts as a successful fetch: the server's reply line becomes the page, without
    // the rule that parts headers from body.
    ASSERT_EQ(Get("news:refused@example.com"), 1);
    EXPECT_EQ(Result(),
              "<HTML>\r\n<BODY>\r\n<UL PLAIN>\r\n<PRE>430 No such article\r\n"
              "</PRE>\r\n</UL>\r\n</BODY>\r\n</HTML>\r\n");
}

TEST_F(NntpClientTest, AnEndMarkerInASecondPieceEndsTheArticle) {
    ASSERT_EQ(Get("news:split@example.com"), 1);
    // The closing tag must follow the body line at once. A marker taken for text would leave a "."
    // line before it.
    EXPECT_TRUE(Contains("<HR>\r\n<PRE>body before the split\r\n</PRE>"));
}

TEST_F(NntpClientTest, AnEndMarkerSplitAnywhereBetweenBlocksEndsTheArticle) {
    // The server sends the last bytes of its response ("\r\n.\r\n" and what
    // comes before) in pieces of these sizes. A marker not seen would leave
    // the library waiting for more: the hook ends that wait.
    auto start = std::chrono::steady_clock::now();
    AbortFromHook abort(trovel, [&] {
        return std::chrono::steady_clock::now() - start > std::chrono::seconds(20);
    });
    // Each digit is the size of one piece, and the marker is five bytes long. "14" sends "\r" and
    // then "\n.\r\n", "41" holds back only the last "\n", and "11111" sends every byte by itself.
    for (const char* pieces : {"1", "2", "4", "5", "41", "14", "221", "11111"}) {
        SCOPED_TRACE(pieces);
        ASSERT_EQ(Get("news:split-" + std::string(pieces) + "@example.com"), 1);
        EXPECT_TRUE(Contains("<HR>\r\n<PRE>body before the split\r\n</PRE>"));
    }
    // -1 means that the hook never asked for an abort, so no fetch was stuck waiting for the
    // marker.
    EXPECT_EQ(abort.result(), -1);
    EXPECT_LE(Connections(), 1u);  // one connection served them all
}

// A file can't be renamed from one file system to another, so a page made in TMPDIR would need
// another way to reach this target.
TEST_F(NntpClientTest, PagesReplaceResultFilesOnAnotherFileSystem) {
    OtherFileSystemDir dir;
    if (dir.path().empty()) {
        GTEST_SKIP() << "no file system apart from TMPDIR's";
    }
    for (const char* url : {"news:test.small", "news:990.test.small@example.com"}) {
        SCOPED_TRACE(url);
        std::string target = dir.path() + "/page.html";
        record = {};
        // Get() would empty the record and with it this name, so the fetch is made directly.
        strcpy(record.resultFile, target.c_str());
        ASSERT_EQ(trovel.GoGetThisURL(url, &record), 1);
        EXPECT_STREQ(record.resultFile, target.c_str());
        EXPECT_TRUE(ReadFile(target).starts_with("<HTML>\r\n")) << ReadFile(target);
        // Both requests write to the same target, so one entry means that the second replaced the
        // first and that no helper file was left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
    EXPECT_TRUE(TrbFiles().empty());
}

TEST_F(NntpClientTest, AResponseThatCannotBecomeAPageFailsAndStaysAsReceived) {
    ClosedDir dir;
    if (dir.target().empty()) {
        // Permissions don't stop root, so the failure this test needs can't be brought about.
        GTEST_SKIP() << "root may make files in any directory";
    }
    struct Case {
        const char* url;
        uint32_t error;
        const char* received;
    };
    // 224 and 220 are the NNTP replies that announce an overview and an article. A file that
    // begins with one of them still holds the raw response, not HTML.
    for (const Case& c :
         {Case{"news:test.small", 22, "224"}, Case{"news:990.test.small@example.com", 23, "220"}}) {
        SCOPED_TRACE(c.url);
        window.clear();
        record = {};
        strcpy(record.resultFile, dir.target().c_str());
        EXPECT_EQ(trovel.GoGetThisURL(c.url, &record), 0);
        EXPECT_EQ(trovel.UtlGetLastError(), c.error);
        // The file error is reported first. The last error, checked above, is the general one for
        // the kind of request.
        EXPECT_EQ(window.texts(TROVEL_ERROR_TEXT_MESSAGE).front(), "Error with temp file.");
        EXPECT_TRUE(ReadFile(dir.target()).starts_with(c.received));
    }
}

TEST_F(NntpClientTest, NamesAndIdsThatWouldAddCommandsAreRefused) {
    // Sent as it stands, the line break would end the article command and make QUIT a command of
    // its own.
    EXPECT_EQ(Get("news:a@b>\r\nQUIT"), 0);
    EXPECT_EQ(trovel.UtlGetLastError(), 23u);
    // The space would give the group command a second argument.
    EXPECT_EQ(Get("news:test.small extra"), 0);
    EXPECT_EQ(trovel.UtlGetLastError(), 22u);
    // The connection still serves.
    ASSERT_EQ(Get("news:test.small"), 1);
    EXPECT_EQ(ListedArticles(Result()).size(), 11u);
}

TEST_F(NntpClientTest, TheConnectionIsKeptBetweenNewsRequestsOnly) {
    ASSERT_EQ(Get("news:test.small"), 1);
    ASSERT_EQ(Get("news:991.test.small@example.com"), 1);
    ASSERT_EQ(Get("news:test.small"), 1);
    EXPECT_LE(Connections(), 1u);  // an earlier test may have left it open

    RecordingWindow traceWindow;
    trovel.TraceToWindow(1, traceWindow.handle());
    // A request for another protocol gives up the kept news connection, which shows in the trace.
    ASSERT_EQ(Get(Nginx().baseUrl() + "/"), 1);
    // From here on only the connection made after the HTTP request is counted, so the check at the
    // end can ask for exactly one.
    window.clear();
    platform::PumpWindowMessages(traceWindow.handle());
    std::vector<std::string> trace = traceWindow.texts(TROVEL_TRACE_LINE_MESSAGE);
    EXPECT_NE(std::find(trace.begin(), trace.end(),
                        "Trovel.dll --> Abort requested for transaction in progress: NNTP"),
              trace.end());
    ASSERT_EQ(Get("news:test.small"), 1);
    EXPECT_EQ(Connections(), 1u);
}

TEST_F(NntpClientTest, AConnectionTheServerClosedIsReplacedOnce) {
    ASSERT_EQ(Get("news:test.hangup"), 1);  // the server hangs up after it
    window.clear();
    // The library meets the closed connection only when it uses it again. It has to connect once
    // more and repeat the request without the caller noticing. The article request comes first,
    // the group request below.
    ASSERT_EQ(Get("news:992.test.small@example.com"), 1);
    EXPECT_TRUE(Contains("Subject: Article 992"));
    EXPECT_EQ(Connections(), 1u);

    ASSERT_EQ(Get("news:test.hangup"), 1);
    window.clear();
    ASSERT_EQ(Get("news:test.small"), 1);
    EXPECT_EQ(ListedArticles(Result()).size(), 11u);
    EXPECT_EQ(Connections(), 1u);
}

TEST_F(NntpClientTest, ANewNewsServerIsConnectedAnew) {
    ASSERT_EQ(Get("news:test.small"), 1);
    // The old connection is still open at this point, so a library that ignored the new name would
    // go on serving the group.
    NewsServer refusing({"--greeting", "400 Not now"});
    ASSERT_EQ(trovel.SetNewsServer(refusing.name().c_str()), 1);
    window.clear();
    EXPECT_EQ(Get("news:test.small"), 0);
    EXPECT_EQ(trovel.UtlGetLastError(), 21u);
    // One attempt only: a refusing greeting isn't answered by connecting again.
    EXPECT_EQ(Connections(), 1u);
    std::vector<std::string> errors = window.texts(TROVEL_ERROR_TEXT_MESSAGE);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "Unable to connect to News server.");
}

TEST_F(NntpClientTest, GreetingsInTwoPartsAndARefusedReaderModeStillServe) {
    for (std::vector<std::string> options : {std::vector<std::string>{"--greeting-in-two-parts"},
                                             std::vector<std::string>{"--refuse-mode-reader"}}) {
        SCOPED_TRACE(options[0]);
        // Each server lives for one round of the loop, and SetNewsServer has to be called again
        // for the next.
        NewsServer server(options);
        ASSERT_EQ(trovel.SetNewsServer(server.name().c_str()), 1);
        window.clear();
        ASSERT_EQ(Get("news:test.small"), 1);
        EXPECT_EQ(ListedArticles(Result()).size(), 11u);
        std::vector<std::string> status = window.texts(TROVEL_STATUS_TEXT_MESSAGE);
        // The greeting reaches the status window as a line that begins with its code, even when
        // the server sends it in two parts.
        EXPECT_NE(std::find_if(status.begin(), status.end(),
                               [](const std::string& text) { return text.starts_with("200 "); }),
                  status.end());
    }
}

TEST_F(NntpClientTest, ANewsServerThatIsNotThereFailsWith21) {
    ASSERT_EQ(trovel.SetNewsServer(RefusingServer().substr(7).c_str()), 1);
    EXPECT_EQ(Get("news:test.small"), 0);
    EXPECT_EQ(trovel.UtlGetLastError(), 21u);
    // Without a connection the error is 21 for an article too, not the 23 of an article request
    // that got further.
    EXPECT_EQ(Get("news:a@b"), 0);
    EXPECT_EQ(trovel.UtlGetLastError(), 21u);
}

TEST_F(NntpClientTest, AbortEndsAStalledOverviewAndTheNextRequestConnectsAnew) {
    {
        // The abort waits until some bytes have arrived, so it strikes in the middle of the
        // response. The block ends the hook's life before the next request, which would otherwise
        // be aborted as well.
        AbortFromHook abort(trovel, [&] { return window.receivedBytes(); });
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Get("news:test.stall"), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(abort.result(), 1);
    }
    EXPECT_EQ(trovel.UtlGetLastError(), 22u);
    EXPECT_TRUE(TrbFiles().empty());

    window.clear();
    ASSERT_EQ(Get("news:test.small"), 1);
    EXPECT_EQ(ListedArticles(Result()).size(), 11u);
    // The rest of the aborted overview could still arrive on the old connection and be read as the
    // next reply, so that connection can't be kept.
    EXPECT_EQ(Connections(), 1u);
}

// A response is whole only with its "." line; one that never ends stops at
// the request's limit.
TEST_F(NntpClientTest, AResponseWithoutItsEndFailsAndAnEndlessOneStopsAtTheLimit) {
    struct Case {
        const char* url;
        // The errors in the order they are reported: 53 for the missing end, then the general one
        // for a group or an article.
        std::vector<uintptr_t> errors;
    };
    const Case cut[] = {
        {"news:test.cut", {53, 22}},
        {"news:cut@example.com", {53, 23}},
    };
    for (const Case& c : cut) {
        SCOPED_TRACE(c.url);
        window.clear();
        EXPECT_EQ(Get(c.url), 0);
        EXPECT_EQ(window.errorIds(), c.errors);
        EXPECT_TRUE(TrbFiles().empty());
    }

    // The size limit is a field of TrovelRequest, so this fetch goes through a session. The news
    // server set for the library holds for it too.
    TrovelSession* session = trovel.TrovelOpenSession();
    RecordingWindow sessionWindow;
    trovel.TrovelSetSessionProgressWindow(session, sessionWindow.handle());
    TrovelRequest request{};
    request.url = "news:test.endless";
    request.maxDocumentBytes = 64 * 1024;
    TrovelResponse response{};
    record = {};
    EXPECT_EQ(trovel.TrovelSessionFetch(session, &request, &record, &response), 0);
    // 51 reports the limit of 65536 bytes, in place of the 53 of a response cut short.
    EXPECT_EQ(sessionWindow.errorIds(), (std::vector<uintptr_t>{51, 22}));
    EXPECT_TRUE(TrbFiles().empty());
    trovel.TrovelCloseSession(session);
}

}  // namespace
}  // namespace gtrx::test
