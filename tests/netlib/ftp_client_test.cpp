// FTP through the library's exports against pyftpdlib and the project's
// scripted FTP server (tests/servers/ftp_script_server.py).
#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/blocking_hook.h"
#include "tests/netlib/ftp_servers.h"
#include "tests/netlib/trovel_test.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

using Lines = std::vector<std::string>;

// Expected frame of a listing page. The tests compare it byte for byte, so the line ends and the
// blank line after the heading matter.
const std::string kPageStart =
    "<HTML>\r\n<BODY>\r\n<UL PLAIN>\r\n<H1>Anonymous FTP: 127.0.0.1</H1>\r\n\r\n";
const std::string kPageEnd = "\r\n</UL>\r\n</BODY>\r\n</HTML>\r\n";
const std::string kParentLink = "<LI> &folder; <A HREF=\"../\">Parent Directory</A><p>";

// A folder has no size, which leaves two blanks between the link and the paragraph mark.
std::string Folder(const std::string& name) {
    return "<LI> &folder; <A HREF=\"" + name + "\">" + name + "</A>  <p>";
}

std::string File(const std::string& name, const std::string& size) {
    return "<LI> &text.document; <A HREF=\"" + name + "\">" + name + "</A> " + size + "<p>";
}

// The lines of a listing page between its heading and its end.
Lines Entries(const std::string& page) {
    // An entry runs from its list mark up to the line end, which is left out. The page was checked
    // to end with kPageEnd, so there is a line end behind the last entry too.
    Lines entries;
    EXPECT_TRUE(page.starts_with(kPageStart)) << page;
    EXPECT_TRUE(page.ends_with(kPageEnd)) << page;
    size_t start = page.find("<LI>");
    while (start != std::string::npos) {
        size_t end = page.find("\r\n", start);
        entries.push_back(page.substr(start, end - start));
        start = page.find("<LI>", end);
    }
    return entries;
}

// PORT names a new port each time.
Lines WithoutPortArguments(Lines commands) {
    // The lines were passed by value, so the caller's trace keeps its full PORT commands.
    for (std::string& command : commands) {
        if (command.starts_with("PORT ")) {
            command = "PORT";
        }
    }
    return commands;
}

class FtpClientTest : public TrovelTest {
  protected:
    // Fetches url as the gatherer does: "Anonymous" with an e-mail address.
    int Fetch(const std::string& url, const char* loginId = "Anonymous",
              const char* password = "gatherer@example.org") {
        // An empty record also means an empty result file name, so the library chooses the file.
        // Tests that want a certain target fill in the record themselves.
        record = {};
        strcpy(record.loginId, loginId);
        strcpy(record.password, password);
        return trovel.GoGetThisURL(url.c_str(), &record);
    }

    // Closes a kept control connection, as any request that is not ftp does.
    void DropKeptConnection() {
        // The kept connection belongs to the library and outlives a single test. A test that
        // expects a whole login in its trace has to call this first.
        FetchRecord local{};
        ASSERT_EQ(trovel.GoGetThisURL("file://localhost/none", &local), 1);
    }
};

TEST_F(FtpClientTest, ListsTheLoginDirectoryAsAPageOfRelativeLinks) {
    DropKeptConnection();
    RecordingWindow progress;
    trovel.SetProgressMeterHwnd(progress.handle());
    CommandTrace trace(trovel);
    ASSERT_EQ(Fetch(FtpServer() + "/"), 1);

    EXPECT_EQ(record.url, FtpServer() + "/");
    EXPECT_STREQ(record.selector, "/");
    EXPECT_STREQ(record.contentType, "text/html");
    Lines entries = Entries(Result());
    ASSERT_EQ(entries.size(), 4u);
    // The folder must come first, but the files are sorted before comparing, so their order in the
    // server's listing does not matter.
    EXPECT_EQ(entries[0], Folder("pub"));
    Lines files(entries.begin() + 1, entries.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (Lines{File("big.bin", "1.2MB"), File("readme.txt", "8 bytes"),
                            File("small.txt", "999 bytes")}));
    EXPECT_EQ(TrbFiles(), Lines{record.resultFile});

    // The password must not show up anywhere in the trace, not only be masked in the PASS line
    // checked below.
    Lines lines = trace.lines();
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("gatherer@example.org"), std::string::npos) << line;
    }
    // No CWD is expected, since the login directory is already the one to list.
    EXPECT_EQ(WithoutPortArguments(SentCommands(lines)),
              (Lines{"USER Anonymous", "PASS ****", "TYPE I", "SYST", "PORT", "LIST"}));
    EXPECT_EQ(progress.texts(TROVEL_STATUS_TEXT_MESSAGE),
              (Lines{"Connecting to: 127.0.0.1", "FTP Login (Anonymous) to 127.0.0.1...",
                     "Checking FTP server type...", "Retrieving: /", " "}));
    EXPECT_TRUE(progress.texts(TROVEL_ERROR_TEXT_MESSAGE).empty());
}

TEST_F(FtpClientTest, ListsADirectoryWithAParentLinkAndASlashAdded) {
    // The URL names a directory without a final slash. The library finds out that it is one and
    // adds the slash to the URL and the selector, so that the relative links of the page resolve
    // below it.
    ASSERT_EQ(Fetch(FtpServer() + "/pub"), 1);
    EXPECT_EQ(record.url, FtpServer() + "/pub/");
    EXPECT_STREQ(record.selector, "pub/");
    EXPECT_EQ(Entries(Result()),
              (Lines{kParentLink, Folder("sub"), File("a.bin", "1.0K"), File("b.txt", "5 bytes")}));

    // The caller removes the doubled slash.
    ASSERT_EQ(Fetch(FtpServer() + "/pub/"), 1);
    // The slash is added even where the URL had one already, so /pub/ comes back as /pub//.
    EXPECT_EQ(record.url, FtpServer() + "/pub//");
    EXPECT_EQ(Entries(Result()).front(), kParentLink);
}

// A rename cannot cross file systems, so a page that was built elsewhere has to reach its target
// in another way.
TEST_F(FtpClientTest, AListingPageReplacesAResultFileOnAnotherFileSystem) {
    OtherFileSystemDir dir;
    if (dir.path().empty()) {
        GTEST_SKIP() << "no file system apart from TMPDIR's";
    }
    std::string target = dir.path() + "/listing.html";
    record = {};
    strcpy(record.loginId, "Anonymous");
    strcpy(record.password, "gatherer@example.org");
    strcpy(record.resultFile, target.c_str());
    ASSERT_EQ(trovel.GoGetThisURL((FtpServer() + "/pub/").c_str(), &record), 1);
    EXPECT_STREQ(record.resultFile, target.c_str());
    EXPECT_EQ(Entries(ReadFile(target)).front(), kParentLink);
    // The listing page must be the single entry, with no temporary file left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_TRUE(TrbFiles().empty());
}

TEST_F(FtpClientTest, AListingThatCannotBecomeAPageFailsWithErrors20And8) {
    ClosedDir dir;
    if (dir.target().empty()) {
        GTEST_SKIP() << "root may make files in any directory";
    }
    DropKeptConnection();
    RecordingWindow progress;
    trovel.SetProgressMeterHwnd(progress.handle());
    record = {};
    strcpy(record.loginId, "Anonymous");
    strcpy(record.password, "gatherer@example.org");
    strcpy(record.resultFile, dir.target().c_str());
    EXPECT_EQ(trovel.GoGetThisURL((FtpServer() + "/pub/").c_str(), &record), 0);
    // Error 20 reports the page that could not be made and error 8 the listing that failed because
    // of it.
    EXPECT_EQ(progress.errorIds(), (std::vector<uintptr_t>{20, 8}));
    // The target still holds the listing as the server sent it, with plain lines instead of links.
    EXPECT_NE(ReadFile(dir.target()).find(" b.txt\r\n"), std::string::npos);
}

TEST_F(FtpClientTest, FetchesAFileWholeAndTheNextOneOverTheKeptConnection) {
    ASSERT_EQ(Fetch(FtpServer() + "/pub/a.bin"), 1);
    std::string expected = ReadFile(FtpRoot() + "/pub/a.bin");
    EXPECT_EQ(Result(), expected);
    EXPECT_EQ(record.contentLength, expected.size());
    EXPECT_STREQ(record.nativeFileName, "a.bin");
    EXPECT_STREQ(record.contentType, "");
    EXPECT_EQ(record.url, FtpServer() + "/pub/a.bin");

    // The first fetch left the server in /pub. CWD is tried on the last part of the path to tell a
    // directory from a file; when the server refuses it, the name is fetched with RETR.
    CommandTrace trace(trovel);
    ASSERT_EQ(Fetch(FtpServer() + "/pub/b.txt"), 1);
    EXPECT_EQ(Result(), "bee\r\n");
    EXPECT_EQ(WithoutPortArguments(trace.sent()), (Lines{"CWD b.txt", "PORT", "RETR b.txt"}));
}

TEST_F(FtpClientTest, ByteCountsEndWithTheFileSize) {
    RecordingWindow progress;
    trovel.SetProgressMeterHwnd(progress.handle());
    ASSERT_EQ(Fetch(FtpServer() + "/big.bin"), 1);
    std::vector<uint32_t> counts = progress.byteCounts();
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), 1234567u);
    // 1234567 / 8192 is 150 in whole numbers, so fewer than 150 counts may be posted for the file.
    EXPECT_LT(counts.size(), 1234567u / 8192) << counts.size();
}

TEST_F(FtpClientTest, MovesTheKeptConnectionOneLevelOrFromTheRoot) {
    // Puts the server into /pub. Each step below starts in the directory where the one before it
    // ended, so their order cannot be changed.
    ASSERT_EQ(Fetch(FtpServer() + "/pub/"), 1);
    struct Step {
        std::string path;
        Lines commands;
        std::string content;  // empty for a listing
    };
    // A single CWD is enough only if the whole path, last part included, lies one level below or
    // above the current directory. From /pub, the file /pub/sub/deep.txt is two levels down, so
    // the walk starts again at the root. The refused CWD on deep.txt leaves the server in /pub/sub
    // for the next step.
    const Step steps[] = {
        {"/pub/sub/", {"CWD sub", "PORT", "LIST"}, ""},
        {"/pub/", {"CWD ..", "PORT", "LIST"}, ""},
        {"/pub/sub/deep.txt",
         {"CWD /", "CWD pub", "CWD sub", "CWD deep.txt", "PORT", "RETR deep.txt"},
         "deep\n"},
        // As deep as the server's directory, but elsewhere.
        {"/pub/b.txt", {"CWD /", "CWD pub", "CWD b.txt", "PORT", "RETR b.txt"}, "bee\r\n"},
        {"/readme.txt", {"CWD /", "CWD readme.txt", "PORT", "RETR readme.txt"}, "read me\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.path);
        CommandTrace trace(trovel);
        ASSERT_EQ(Fetch(FtpServer() + step.path), 1);
        EXPECT_EQ(WithoutPortArguments(trace.sent()), step.commands);
        if (step.content.empty()) {
            EXPECT_STREQ(record.contentType, "text/html");
        } else {
            EXPECT_EQ(Result(), step.content);
        }
    }
}

TEST_F(FtpClientTest, AnotherServerGetsANewLogin) {
    ASSERT_EQ(Fetch(FtpServer() + "/readme.txt"), 1);
    std::string port = FtpServer().substr(FtpServer().rfind(':'));
    // The first URL reaches the same server on the same port, but under another host name, and
    // that alone calls for a new login.
    for (const std::string& url :
         {"ftp://localhost" + port + "/readme.txt", FtpScriptServer() + "/pub/a.txt"}) {
        SCOPED_TRACE(url);
        CommandTrace trace(trovel);
        ASSERT_EQ(Fetch(url), 1);
        EXPECT_EQ(trace.sent().front(), "USER Anonymous");
    }
    // This is the file of the second URL, the last one fetched in the loop.
    EXPECT_EQ(Result(), "first file\r\n");
}

TEST_F(FtpClientTest, ARequestOfAnotherKindClosesTheKeptConnection) {
    // The trace line that marks the closing of a kept FTP connection.
    const std::string closing = "Abort requested for transaction in progress: FTP";
    ASSERT_EQ(Fetch(FtpServer() + "/readme.txt"), 1);
    CommandTrace trace(trovel);
    for (int request = 0; request < 2; ++request) {
        FetchRecord local{};
        ASSERT_EQ(trovel.GoGetThisURL("file://localhost/none", &local), 1);
        Lines lines = trace.lines();
        // Only the first finds a connection to close.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), closing), request == 0 ? 1 : 0);
    }
    ASSERT_EQ(Fetch(FtpServer() + "/readme.txt"), 1);
    EXPECT_EQ(trace.sent().front(), "USER Anonymous");
}

TEST_F(FtpClientTest, MissingFilesFailWithError9AndMissingDirectoriesWithout) {
    EXPECT_EQ(Fetch(FtpServer() + "/pub/none.txt"), 0);
    EXPECT_EQ(trovel.UtlGetLastError(), 9u);
    EXPECT_TRUE(TrbFiles().empty());

    // Replaces the 9 of the fetch above with 12, so that the next check can tell whether the
    // missing directory set an error of its own. It must not: 12 has to remain.
    FetchRecord unparsable{};
    ASSERT_EQ(trovel.GoGetThisURL("no colon", &unparsable), 0);
    EXPECT_EQ(Fetch(FtpServer() + "/nodir/x.txt"), 0);
    EXPECT_EQ(trovel.UtlGetLastError(), 12u);

    // The connection still serves what exists.
    ASSERT_EQ(Fetch(FtpServer() + "/pub/b.txt"), 1);
    EXPECT_EQ(Result(), "bee\r\n");
}

TEST_F(FtpClientTest, ATransferTheServerCutsShortFails) {
    struct Case {
        const char* path;
        uint32_t error;
    };
    for (const Case& c : {Case{"/pub/a.txt", 9}, Case{"/pub/", 8}}) {
        SCOPED_TRACE(c.path);
        // With the scripted server the login name selects how the session behaves; here the data
        // connection ends too early. A file then fails with 9 and a listing with 8.
        EXPECT_EQ(Fetch(FtpScriptServer() + c.path, "cut"), 0);
        EXPECT_EQ(trovel.UtlGetLastError(), c.error);
        // What had arrived before the cut must not stay behind as a result file.
        EXPECT_TRUE(TrbFiles().empty());
    }
}

TEST_F(FtpClientTest, LoginProblemsReportTheirErrorsThen7) {
    struct Login {
        const char* loginId;
        const char* password;
        std::vector<uintptr_t> errors;
    };
    // An empty name gives 18 and an empty password 19, each followed by the general 7. A login
    // that the server refuses gives 7 alone. The last name carries a line break and a second
    // command, which must not reach the server as a command.
    const Login logins[] = {
        {"", "pw", {18, 7}},
        {"Anonymous", "", {19, 7}},
        {"mallory", "pw", {7}},
        {"Anonymous\r\nDELE readme.txt", "pw", {7}},
    };
    for (const Login& login : logins) {
        SCOPED_TRACE(login.loginId);
        // Without this a connection kept from an earlier fetch could serve the file with no login
        // at all.
        DropKeptConnection();
        RecordingWindow progress;
        trovel.SetProgressMeterHwnd(progress.handle());
        EXPECT_EQ(Fetch(FtpServer() + "/readme.txt", login.loginId, login.password), 0);
        EXPECT_EQ(progress.errorIds(), login.errors);
        EXPECT_EQ(progress.texts(TROVEL_ERROR_TEXT_MESSAGE).back(),
                  "Unable to login to FTP server.");
    }
    // Had the DELE in the last login name been carried out, the file would be gone.
    EXPECT_TRUE(std::filesystem::exists(FtpRoot() + "/readme.txt"));
}

TEST_F(FtpClientTest, AServerThatDoesNotAnswerFailsWithError1) {
    RecordingWindow progress;
    trovel.SetProgressMeterHwnd(progress.handle());
    // The port was free when asked for and no server is started on it, so connecting is refused.
    std::string refusing = "ftp://127.0.0.1:" + std::to_string(FreeLoopbackPort());
    EXPECT_EQ(Fetch(refusing + "/readme.txt"), 0);
    EXPECT_EQ(progress.errorIds(), (std::vector<uintptr_t>{1, 1}));
}

TEST_F(FtpClientTest, ReadsNtListingsOfAServerThatRefusesSyst) {
    // The size in this listing comes out as the bare number 1234, with no unit, unlike the sizes
    // made from Unix listings.
    ASSERT_EQ(Fetch(FtpScriptServer() + "/", "nt"), 1);
    EXPECT_EQ(Entries(Result()),
              (Lines{Folder("Reports"), Folder("pub"), File("readme.txt", "1234")}));
}

TEST_F(FtpClientTest, ReadsUnixListingsWithoutTheirTotalAndDotLines) {
    ASSERT_EQ(Fetch(FtpScriptServer() + "/", "unix"), 1);
    EXPECT_EQ(Entries(Result()), (Lines{Folder("pub"), Folder("latest"), File("big.bin", "1.2MB"),
                                        File("small.txt", "999 bytes")}));
}

TEST_F(FtpClientTest, ACompletionReplyThatComesLateIsNotTakenForTheNext) {
    // The reply that completes the first transfer arrives late. If it were still unread, it would
    // pass for the answer to CWD b.txt, and a positive answer there would make the file look like
    // a directory.
    ASSERT_EQ(Fetch(FtpScriptServer() + "/pub/a.txt", "late"), 1);
    CommandTrace trace(trovel);
    ASSERT_EQ(Fetch(FtpScriptServer() + "/pub/b.txt", "late"), 1);
    EXPECT_EQ(Result(), "second file\r\n");
    EXPECT_EQ(WithoutPortArguments(trace.sent()), (Lines{"CWD b.txt", "PORT", "RETR b.txt"}));
}

// Every reply must be taken whole and nothing more, or the next command
// would be judged by the wrong reply.
TEST_F(FtpClientTest, RepliesOfSeveralLinesInPiecesOrTogetherKeepTheirCommands) {
    // The expected commands start with USER, so no connection may be left over from before.
    DropKeptConnection();
    CommandTrace trace(trovel);
    ASSERT_EQ(Fetch(FtpScriptServer() + "/pub/a.txt", "lines"), 1);
    EXPECT_EQ(Result(), "first file\r\n");
    ASSERT_EQ(Fetch(FtpScriptServer() + "/pub/", "lines"), 1);
    EXPECT_EQ(Entries(Result()).back(), File("b.txt", "13 bytes"));
    ASSERT_EQ(Fetch(FtpScriptServer() + "/pub/b.txt", "lines"), 1);
    EXPECT_EQ(Result(), "second file\r\n");
    // One login serves all three requests. After a.txt the server is in /pub, yet listing /pub/
    // goes through the root again, because the path is neither one level below nor one above.
    // b.txt then needs only its own CWD.
    EXPECT_EQ(WithoutPortArguments(trace.sent()),
              (Lines{"USER lines", "PASS ****", "TYPE I", "SYST", "CWD pub", "CWD a.txt", "PORT",
                     "RETR a.txt", "CWD /", "CWD pub", "PORT", "LIST", "CWD b.txt", "PORT",
                     "RETR b.txt"}));
}

TEST_F(FtpClientTest, AKeptConnectionTheServerClosedIsReplacedByANewLogin) {
    ASSERT_EQ(Fetch(FtpScriptServer() + "/pub/a.txt", "bye"), 1);
    // Gives the server time to close its side, so that the next fetch finds a dead connection and
    // not one that is about to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    CommandTrace trace(trovel);
    ASSERT_EQ(Fetch(FtpScriptServer() + "/pub/b.txt", "bye"), 1);
    EXPECT_EQ(Result(), "second file\r\n");
    EXPECT_EQ(trace.sent().front(), "USER bye");
}

TEST_F(FtpClientTest, AbortEndsAStalledFileTransfer) {
    RecordingWindow progress;
    trovel.SetProgressMeterHwnd(progress.handle());
    {
        // The inner block ends the life of the abort helper before the next fetch, which must run
        // undisturbed.
        AbortFromHook abort(trovel, [&] { return progress.receivedBytes(); });
        EXPECT_EQ(Fetch(FtpScriptServer() + "/pub/a.txt", "stall"), 0);
        EXPECT_EQ(abort.result(), 1);
    }
    EXPECT_EQ(trovel.UtlGetLastError(), 9u);
    EXPECT_TRUE(TrbFiles().empty());

    // A fetch right after the abort has to succeed, which shows that the abort does not carry over
    // to later requests.
    ASSERT_EQ(Fetch(FtpScriptServer() + "/pub/b.txt", "unix"), 1);
    EXPECT_EQ(Result(), "second file\r\n");
}

// Connects from 127.0.0.2 to the port the library announced with PORT, as
// soon as the trace shows it, and sends a listing of its own.
struct ForeignPeer {
    platform::WindowHandle traceWindow = 0;
    int socket = -1;
};
// Global because ConnectFromElsewhere takes no arguments; the test sets it up before the fetch and
// reads the socket afterwards.
ForeignPeer foreignPeer;

int ConnectFromElsewhere() {
    platform::WindowMessage message;
    // Reads trace messages until the PORT line has been found. Once the socket is set, later calls
    // of the hook do nothing.
    while (foreignPeer.socket == -1 &&
           platform::PeekWindowMessage(foreignPeer.traceWindow, &message)) {
        std::string line = reinterpret_cast<const char*>(message.lParam);
        unsigned h1, h2, h3, h4, p1, p2;
        // PORT carries four numbers for the address and two for the port, high byte first: 195,80
        // stands for 195 * 256 + 80 = 50000. Other trace lines do not yield six numbers and are
        // skipped.
        if (sscanf(line.c_str(), "Trovel.dll --> Send: PORT %u,%u,%u,%u,%u,%u", &h1, &h2, &h3, &h4,
                   &p1, &p2) != 6) {
            continue;
        }
        foreignPeer.socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{AF_INET, 0, {htonl(0x7f000002)}, {}};
        sockaddr_in peer{
            AF_INET, htons(static_cast<uint16_t>(p1 * 256 + p2)), {htonl(0x7f000001)}, {}};
        bind(foreignPeer.socket, reinterpret_cast<sockaddr*>(&local), sizeof local);
        connect(foreignPeer.socket, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
        // A well-formed listing line, so that nothing but the sender's address speaks against it.
        // The size sent leaves out the terminating null.
        const char kListing[] = "drwxr-xr-x 2 o g 4096 Jan 01 12:00 planted\r\n";
        send(foreignPeer.socket, kListing, sizeof kListing - 1, 0);
        // Marks the end of the listing, as a server does after its data; the socket itself stays
        // open until the test closes it.
        shutdown(foreignPeer.socket, SHUT_WR);
    }
    return 0;
}

// A reply without end is refused once it passes 64 KiB, and one that drips
// ends at the transfer's time limit.
TEST_F(FtpClientTest, RepliesWithoutEndAreCutOff) {
    RecordingWindow window;
    trovel.SetProgressMeterHwnd(window.handle());
    EXPECT_EQ(Fetch(FtpScriptServer() + "/pub/a.txt", "endless"), 0);
    // Error 58 stands for the reply that grew too long, and 7 for the login that failed with it.
    EXPECT_EQ(window.errorIds(), (std::vector<uintptr_t>{58, 7}));
    trovel.SetProgressMeterHwnd(0);

    record = {};
    // FetchWithTimeLimit takes no login arguments, so name and password go into the record by
    // hand.
    strcpy(record.loginId, "drip");
    strcpy(record.password, "x");
    std::vector<uintptr_t> errors;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FetchWithTimeLimit(FtpScriptServer() + "/pub/a.txt", 1000, &errors), 0);
    // The bound shows that the time limit ended the fetch, although bytes kept coming in.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(errors.back(), 50u);
}

TEST_F(FtpClientTest, OnlyTheServerMayOpenTheDataConnection) {
    RecordingWindow traceWindow;
    // Sets the window and, through the default value, puts the socket back to -1, the sign that no
    // connection was made yet.
    foreignPeer = {traceWindow.handle()};
    // The hook learns the port from the trace, so tracing must be on before the fetch starts.
    ASSERT_EQ(trovel.TraceToWindow(1, traceWindow.handle()), 1);
    trovel.TraceNetTransactions(1);
    platform::SetBlockingHook(ConnectFromElsewhere);
    EXPECT_EQ(Fetch(FtpScriptServer() + "/pub/", "slowdata"), 0);
    platform::UnhookBlockingHook();
    trovel.TraceNetTransactions(0);
    // Makes sure that the foreign connection was really attempted; without it the failure below
    // would prove nothing about who may connect.
    ASSERT_NE(foreignPeer.socket, -1);
    close(foreignPeer.socket);
    // The fetch fails as a listing error and no file remains, so the planted line did not become a
    // page.
    EXPECT_EQ(trovel.UtlGetLastError(), 8u);
    EXPECT_TRUE(TrbFiles().empty());
}

}  // namespace
}  // namespace gtrx::test
