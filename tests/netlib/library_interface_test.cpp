// The library's interface: entry checks, settings, Abort from inside the
// blocking hook, and the messages its windows receive.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/blocking_hook.h"
#include "tests/netlib/trovel_test.h"

namespace gtrx::test {
namespace {

// Its size is also the lower bound for the last byte count in the progress test.
const std::string kPage = "<p>messages</p>\n";

// Fixture for tests over plain http, with the page written once into the root of the shared nginx.
// Tests that look at messages make their own windows, so what they record starts empty.
class LibraryInterfaceTest : public TrovelTest {
  protected:
    static void SetUpTestSuite() { WriteFile(NginxRoot() + "/m.html", kPage); }
    int Get(const std::string& url) { return trovel.GoGetThisURL(url.c_str(), &record); }
};

TEST_F(LibraryInterfaceTest, EveryTransactionWaitsForStartup) {
    // The fixture hands over a started library, so it is stopped first to reach the state before
    // startup.
    trovel.ShutdownTrovel();
    // Starts out zeroed, so that the empty url checked further down shows that the refused calls
    // wrote no address into it.
    FetchRecord scratch{};
    EXPECT_EQ(trovel.GoGetThisURL("http://127.0.0.1/", &scratch), 0);
    EXPECT_EQ(trovel.UtlGetLastError(), 35u);
    EXPECT_EQ(trovel.GetInfo("http://127.0.0.1/", &scratch), 0);
    EXPECT_EQ(trovel.PostThisURL("http://127.0.0.1/", &scratch, "x", 0), 0);
    EXPECT_EQ(trovel.GoGetThisURLbyProxy("p", "http://127.0.0.1/", &scratch), 0);
    EXPECT_EQ(trovel.MailSMTP(&scratch, "a@b", "c@d", "/dev/null"), 0);
    EXPECT_EQ(trovel.Abort(), 0);
    EXPECT_EQ(trovel.UtlGetLastError(), 35u);
    EXPECT_EQ(scratch.url[0], '\0');  // nothing was parsed

    EXPECT_EQ(trovel.StartupTrovel(), 1);
    // A second startup is no error: it returns 1 as well, and the fetch after it works.
    EXPECT_EQ(trovel.StartupTrovel(), 1);
    EXPECT_EQ(Get(Nginx().baseUrl() + "/m.html"), 1);
}

TEST_F(LibraryInterfaceTest, UserAgentOf216CharactersFitsAnd217DoNot) {
    // The lengths lie on either side of the limit. The letters differ so that a b in the echoed
    // request would betray the refused agent, even if just a part of it had been stored.
    std::string agent216(216, 'a');
    ASSERT_EQ(trovel.SetUserAgent(agent216.c_str()), 1);
    EXPECT_EQ(trovel.SetUserAgent(std::string(217, 'b').c_str()), 0);
    ASSERT_EQ(Get(ScriptServer() + "/echo"), 1);
    // The match runs from the line break before the header to the whole next header, so an agent
    // that was cut short or run on would not be found.
    EXPECT_NE(Result().find("\r\nUser-Agent: " + agent216 + "\r\nAccept: */*\r\n"),
              std::string::npos);
    EXPECT_EQ(Result().find('b'), std::string::npos);
}

// A control byte in the agent would start header lines of its own.
TEST_F(LibraryInterfaceTest, UserAgentWithControlBytesIsRefused) {
    ASSERT_EQ(trovel.SetUserAgent("kept"), 1);
    // Covers CR and LF together and apart, tab, DEL (0x7f) and ESC (0x1b). Each refusal must also
    // leave the agent set before in force, which the echo below shows.
    for (const char* agent : {"a\r\nX-Injected: 1", "a\nb", "a\rb", "a\tb", "a\x7f", "\x1b[0m"}) {
        EXPECT_EQ(trovel.SetUserAgent(agent), 0) << agent;
    }
    ASSERT_EQ(Get(ScriptServer() + "/echo"), 1);
    EXPECT_NE(Result().find("\r\nUser-Agent: kept\r\nAccept: */*\r\n"), std::string::npos)
        << Result();
    EXPECT_EQ(Result().find("X-Injected"), std::string::npos);
}

// A caller's field without its terminator is never read past its end: the
// request fails with the error of its kind. (Run under AddressSanitizer, a
// read past the record's end would stop the test.)
TEST_F(LibraryInterfaceTest, RecordsWithUnterminatedFieldsAreRefused) {
    // Allocated on the heap at its exact size, so that AddressSanitizer notices a read that runs
    // past the record.
    auto unterminated = std::make_unique<FetchRecord>();
    // No byte is zero, so not one field of the record has a terminator.
    memset(unterminated.get(), 'A', sizeof(FetchRecord));
    EXPECT_EQ(trovel.MailSMTP(unterminated.get(), "a@b", "c@d", "/dev/null"), 0);
    EXPECT_EQ(trovel.UtlGetLastError(), 31u);

    const std::string url = Nginx().baseUrl() + "/m.html";
    struct Case {
        std::function<int(FetchRecord*)> request;
        uint32_t error;
    };
    // The kinds differ in their error: the POST reports 24, the other three report 4.
    const Case requests[] = {
        {[&](FetchRecord* r) { return trovel.GoGetThisURL(url.c_str(), r); }, 4},
        {[&](FetchRecord* r) { return trovel.GoGetThisURLbyProxy("127.0.0.1", url.c_str(), r); },
         4},
        {[&](FetchRecord* r) { return trovel.GetInfo(url.c_str(), r); }, 4},
        {[&](FetchRecord* r) { return trovel.PostThisURL(url.c_str(), r, "x", 0); }, 24},
    };
    for (const Case& c : requests) {
        auto record = std::make_unique<FetchRecord>();
        // Fills the field to its last byte in an otherwise fresh record, so reading it as a string
        // would run on into whatever follows it.
        memset(record->resultFile, 'A', sizeof record->resultFile);  // the caller's own field
        EXPECT_EQ(c.request(record.get()), 0);
        EXPECT_EQ(trovel.UtlGetLastError(), c.error);
    }
    FetchRecord clean{};
    // Succeeds with a clean record, so none of the refused requests has left a transaction open
    // that would block the next.
    EXPECT_EQ(trovel.GoGetThisURL(url.c_str(), &clean), 1);
    unlink(clean.resultFile);
}

TEST_F(LibraryInterfaceTest, UnknownSchemesFailWithoutAnErrorIdAndErrorsStay) {
    FetchRecord scratch{};
    // Puts a known error, 12, in place first. The checks after it can then show that neither the
    // unknown scheme nor a successful fetch changes or clears it.
    ASSERT_EQ(trovel.GoGetThisURL("nothing-here", &scratch), 0);
    ASSERT_EQ(trovel.UtlGetLastError(), 12u);
    EXPECT_EQ(Get("wais://h/x"), 0);
    EXPECT_EQ(record.internalType, 1);
    EXPECT_EQ(trovel.UtlGetLastError(), 12u);
    EXPECT_EQ(Get(Nginx().baseUrl() + "/m.html"), 1);
    EXPECT_EQ(trovel.UtlGetLastError(), 12u);
}

TEST_F(LibraryInterfaceTest, AbortWithoutATransactionTracesAndReturns0) {
    RecordingWindow traceWindow;
    ASSERT_EQ(trovel.TraceToWindow(1, traceWindow.handle()), 1);
    EXPECT_EQ(trovel.Abort(), 0);
    platform::PumpWindowMessages(traceWindow.handle());
    EXPECT_EQ(traceWindow.texts(TROVEL_TRACE_LINE_MESSAGE),
              std::vector<std::string>{"Trovel.dll --> No transaction found to Abort()"});
    // A switch value of 2 is answered with 0 and leaves tracing off: the Abort that follows puts
    // no message in the window's queue.
    EXPECT_EQ(trovel.TraceToWindow(2, traceWindow.handle()), 0);
    trovel.Abort();
    EXPECT_EQ(platform::PumpWindowMessages(traceWindow.handle()), 0);
}

TEST_F(LibraryInterfaceTest, TheProgressWindowHearsStatusBytesAndTheEnd) {
    RecordingWindow window;
    trovel.SetProgressMeterHwnd(window.handle());
    ASSERT_EQ(Get(Nginx().baseUrl() + "/m.html"), 1);
    EXPECT_EQ(window.texts(TROVEL_STATUS_TEXT_MESSAGE),
              (std::vector<std::string>{"Connecting to: 127.0.0.1", "Retrieving: /m.html", " "}));
    // The counts are running totals, not increments. Starting from 0, each must exceed the one
    // before, so a repeated count or a count of 0 fails.
    uint32_t lastCount = 0;
    for (const ReceivedMessage& message : window.messages()) {
        if (message.message == TROVEL_BYTE_COUNT_MESSAGE) {
            EXPECT_GT(message.byteCount, lastCount);
            lastCount = message.byteCount;
        }
    }
    EXPECT_GT(lastCount, kPage.size());  // header and body
    EXPECT_TRUE(window.texts(TROVEL_ERROR_TEXT_MESSAGE).empty());
}

TEST_F(LibraryInterfaceTest, ByteCountsComeInStepsOfBlocksAndEndWithEveryByteReceived) {
    constexpr uint32_t kBody = 1 << 20;
    RecordingWindow window;
    trovel.SetProgressMeterHwnd(window.handle());
    ASSERT_EQ(Get(ScriptServer() + "/bytes/" + std::to_string(kBody)), 1);
    ASSERT_EQ(Result().size(), kBody);
    // Rebuilds the header the script server sends, byte for byte, because the final count includes
    // it. If that server's answer to /bytes/ changes, this has to change with it.
    std::string header =
        "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(kBody) +
        "\r\n\r\n";
    std::vector<uint32_t> counts = window.byteCounts();
    // Fatal, because back() below needs at least one element.
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), header.size() + kBody);  // the header is counted, not written
    // Looks for a neighbouring pair whose first count is equal to or greater than the second;
    // finding none means that the counts rise strictly.
    EXPECT_TRUE(std::adjacent_find(counts.begin(), counts.end(), std::greater_equal<>()) ==
                counts.end());
    // A count per 2 KiB block would make 512 of them; they come every 64 KiB,
    // and besides only when the receive waits for the server.
    EXPECT_LT(counts.size(), kBody / 8192) << counts.size();
}

TEST_F(LibraryInterfaceTest, AStalledTransferShowsEveryByteThatArrived) {
    // /stall sends 5000 bytes and then nothing: while the library waits, the
    // window must know of all of them.
    RecordingWindow window;
    trovel.SetProgressMeterHwnd(window.handle());
    // The abort depends on the window having heard of exactly 5000 bytes, so a result of 1 below
    // proves that the full count was shown during the wait. Testing for empty first keeps back()
    // valid.
    AbortFromHook abort(trovel, [&] {
        std::vector<uint32_t> counts = window.byteCounts();
        return !counts.empty() && counts.back() == 5000;
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Get(ScriptServer() + "/stall"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(abort.result(), 1);
}

TEST_F(LibraryInterfaceTest, TraceLinesCarryThePrefixAndFollowTheirSwitches) {
    RecordingWindow traceWindow;
    ASSERT_EQ(trovel.TraceToWindow(1, traceWindow.handle()), 1);
    trovel.TraceSocket(1);
    ASSERT_EQ(Get(Nginx().baseUrl() + "/m.html"), 1);
    platform::PumpWindowMessages(traceWindow.handle());
    std::vector<std::string> lines = traceWindow.texts(TROVEL_TRACE_LINE_MESSAGE);
    // Three lines must exist before they are reached by index.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Trovel.dll --> " + std::string(60, '-') + "  ");
    EXPECT_EQ(lines[1], "Trovel.dll --> Getting this URL: " + Nginx().baseUrl() + "/m.html");
    EXPECT_EQ(lines[2], "Trovel.dll --> Resolving host name: 127.0.0.1");
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("Resolving URL"), std::string::npos);  // details are off
    }
}

TEST_F(LibraryInterfaceTest, HostNamesAreResolvedOnceThenCached) {
    RecordingWindow traceWindow;
    ASSERT_EQ(trovel.TraceToWindow(1, traceWindow.handle()), 1);
    trovel.TraceSocket(1);
    std::string port = Nginx().baseUrl().substr(Nginx().baseUrl().rfind(':'));
    ASSERT_EQ(trovel.SetNewsServer("unused.example"), 1);
    // Each request goes to another host than the one before, so that no
    // kept connection spares a lookup.
    for (const char* host : {"localhost", "127.0.0.1", "localhost", "127.0.0.1", "localhost"}) {
        record = {};
        ASSERT_EQ(Get("http://" + std::string(host) + port + "/m.html"), 1);
    }
    platform::PumpWindowMessages(traceWindow.handle());
    // Five requests must leave three lines, one for each use of localhost; the numeric address
    // leaves none.
    std::vector<std::string> cacheLines;
    for (const std::string& line : traceWindow.texts(TROVEL_TRACE_LINE_MESSAGE)) {
        if (line.find("hostname cache") != std::string::npos) {
            // Drops the prefix "Trovel.dll --> ", which is 15 characters long with its trailing
            // space.
            cacheLines.push_back(line.substr(15));
        }
    }
    // An earlier test may have resolved localhost already.
    ASSERT_EQ(cacheLines.size(), 3u);
    EXPECT_TRUE(cacheLines[0] == "Adding localhost to hostname cache" ||
                cacheLines[0] == "localhost found in hostname cache");
    EXPECT_EQ(cacheLines[1], "localhost found in hostname cache");
    EXPECT_EQ(cacheLines[2], "localhost found in hostname cache");
}

// A port named in the URL is used however short it is; only a URL without
// one (and no default port of its scheme) has the scheme's service looked up.
TEST_F(LibraryInterfaceTest, OnlyAUrlWithoutAPortLooksUpTheSchemesService) {
    struct Case {
        const char* url;
        const char* traced;
        bool serviceLookedUp;
    } cases[] = {
        {"http://127.0.0.1:7/m.html", "Trovel.dll --> Port: 7.", false},
        {"ftp://127.0.0.1/m.html", "Trovel.dll --> Resolving service name: ftp", true},
    };
    for (const Case& c : cases) {
        // A new window for each URL, so that lines from the first fetch cannot count for the
        // second.
        RecordingWindow traceWindow;
        ASSERT_EQ(trovel.TraceToWindow(1, traceWindow.handle()), 1);
        trovel.TraceSocket(1);
        Get(c.url);  // nothing is expected to listen there
        platform::PumpWindowMessages(traceWindow.handle());
        std::vector<std::string> lines = traceWindow.texts(TROVEL_TRACE_LINE_MESSAGE);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.traced), lines.end()) << c.url;
        // Finding the expected line does not show that no lookup took place, so its absence is
        // checked separately for the URL with port 7.
        bool lookedUp = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Resolving service name") != std::string::npos;
        });
        EXPECT_EQ(lookedUp, c.serviceLookedUp) << c.url;
    }
}

// State shared with the blocking hook, which is a plain function.
struct HookState {
    // Both pointers are borrowed from the running test and are valid only while it lasts.
    RecordingWindow* window = nullptr;
    const TrovelLibrary* trovel = nullptr;
    // -1 means that the hook has not acted yet, and the hooks below test it so that they act just
    // once.
    int abortResult = -1;
    int nestedResult = -1;
    uint32_t nestedError = 0;
};
HookState hook;

// Waits until bytes have arrived, tries a second fetch from inside the first and then aborts the
// first. The nested error is read before Abort is called, since a later call may replace the last
// error.
int StartAnotherFetchThenAbort() {
    if (hook.abortResult == -1 && hook.window->receivedBytes()) {
        FetchRecord nested{};
        hook.nestedResult = hook.trovel->GoGetThisURL("http://127.0.0.1/", &nested);
        hook.nestedError = hook.trovel->UtlGetLastError();
        hook.abortResult = hook.trovel->Abort();
    }
    return 0;
}

int ShutDownOnceBytesArrive() {
    if (hook.abortResult == -1 && hook.window->receivedBytes()) {
        // Here the field serves merely as a mark that the hook has run. It is set before the
        // shutdown, so that a hook called again meanwhile does not shut down twice.
        hook.abortResult = 1;
        hook.trovel->ShutdownTrovel();
    }
    return 0;
}

TEST_F(LibraryInterfaceTest, ShutdownDuringATransferEndsItSafely) {
    RecordingWindow window;
    // Names only the two pointers; the other members return to their defaults, which clears what
    // an earlier test left behind.
    hook = {&window, &trovel};
    trovel.SetProgressMeterHwnd(window.handle());
    platform::SetBlockingHook(ShutDownOnceBytesArrive);
    // /stall sends some bytes and then falls silent, so the library has to wait, and it is during
    // such a wait that the hook gets to run.
    EXPECT_EQ(Get(ScriptServer() + "/stall"), 0);
    EXPECT_EQ(hook.abortResult, 1);
    platform::UnhookBlockingHook();
    record = {};
    // The library stays shut down once the interrupted fetch has returned, and requests give 35
    // until it is started again.
    EXPECT_EQ(Get(Nginx().baseUrl() + "/m.html"), 0);
    EXPECT_EQ(trovel.UtlGetLastError(), 35u);
    ASSERT_EQ(trovel.StartupTrovel(), 1);
    EXPECT_EQ(Get(Nginx().baseUrl() + "/m.html"), 1);
}

TEST_F(LibraryInterfaceTest, AbortFromTheBlockingHookEndsAStalledTransferAtOnce) {
    RecordingWindow window;
    trovel.SetProgressMeterHwnd(window.handle());
    {
        // Aborting once bytes have come strikes a transfer under way, not an attempt to connect.
        AbortFromHook abort(trovel, [&] { return window.receivedBytes(); });
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Get(ScriptServer() + "/stall"), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(abort.result(), 1);
    }
    EXPECT_EQ(trovel.UtlGetLastError(), 4u);
    // Bytes had already arrived, yet the aborted transfer must leave no result file behind.
    EXPECT_TRUE(TrbFiles().empty());
    // The library is idle again.
    record = {};
    EXPECT_EQ(Get(Nginx().baseUrl() + "/m.html"), 1);
}

TEST_F(LibraryInterfaceTest, ASecondRequestDuringATransferFailsWithError16) {
    RecordingWindow window;
    hook = {&window, &trovel};
    trovel.SetProgressMeterHwnd(window.handle());
    platform::SetBlockingHook(StartAnotherFetchThenAbort);
    EXPECT_EQ(Get(ScriptServer() + "/stall"), 0);
    EXPECT_EQ(hook.nestedResult, 0);
    EXPECT_EQ(hook.nestedError, 16u);
    // Abort returns 0 when there is nothing to end, so 1 shows that the refused request left the
    // first transaction running.
    EXPECT_EQ(hook.abortResult, 1);
    std::vector<std::string> errors = window.texts(TROVEL_ERROR_TEXT_MESSAGE);
    // Searched for among all the error texts, because the abort that follows the refusal may add
    // its own.
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        "Unable to start a new transaction.  There is already a transaction in "
                        "progress."),
              errors.end());
}

}  // namespace
}  // namespace gtrx::test
