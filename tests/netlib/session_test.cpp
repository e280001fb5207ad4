// Sessions of the library's own: several transactions at once on threads of
// their own, each with its own hook, abort and time limit.
#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include "tests/netlib/trovel_test.h"

namespace gtrx::test {
namespace {

using Clock = std::chrono::steady_clock;

class SessionTest : public TrovelTest {
  protected:
    void SetUp() override {
        TrovelTest::SetUp();
        session = trovel.TrovelOpenSession();
        ASSERT_NE(session, nullptr);
    }
    void TearDown() override {
        trovel.TrovelCloseSession(session);
        TrovelTest::TearDown();
    }

    // With the default of 0 the time limit stays as in an empty request. The request only points
    // at the text of url, which outlives the call.
    int Fetch(TrovelSession* on, const std::string& url, FetchRecord& into,
              TrovelResponse& response, uint32_t timeoutMs = 0) {
        TrovelRequest request{};
        request.url = url.c_str();
        request.transferTimeoutMs = timeoutMs;
        return trovel.TrovelSessionFetch(on, &request, &into, &response);
    }

    TrovelSession* session = nullptr;
};

// Counts the waits of a session's transaction on the thread that runs it.
struct HookCalls {
    // Atomic because the fetching thread counts while the test's thread reads.
    std::atomic<int> count = 0;
    static int Hook(void* context) {
        ++static_cast<HookCalls*>(context)->count;
        // The hook only observes; the abort comes from the test's own thread.
        return 0;
    }
};

TEST_F(SessionTest, TransactionsOfSeveralSessionsRunAtOnceAndAbortOneFromAnotherThread) {
    WriteFile(NginxRoot() + "/s.html", "<p>served meanwhile</p>");
    HookCalls stalledWaits;
    // Set before the thread starts, so that no wait of the transaction goes uncounted.
    trovel.TrovelSetSessionBlockingHook(session, HookCalls::Hook, &stalledWaits);
    FetchRecord stalledRecord{};
    TrovelResponse stalledResponse{};
    // The server sends part of the body and then stays silent for a minute.
    auto stalled = std::async(std::launch::async, [&] {
        return Fetch(session, ScriptServer() + "/stall", stalledRecord, stalledResponse);
    });
    // A first call of the hook shows that the transaction is under way, so the fetches below
    // really run beside it.
    while (stalledWaits.count == 0) {
        std::this_thread::yield();
    }

    TrovelSession* other = trovel.TrovelOpenSession();
    FetchRecord otherRecord{};
    TrovelResponse otherResponse{};
    EXPECT_EQ(Fetch(other, Nginx().baseUrl() + "/s.html", otherRecord, otherResponse), 1);
    EXPECT_EQ(ReadFile(otherRecord.resultFile), "<p>served meanwhile</p>");
    EXPECT_EQ(otherResponse.httpStatus, 200);
    trovel.TrovelCloseSession(other);
    // The library's own session is free as well.
    EXPECT_EQ(trovel.GoGetThisURL((Nginx().baseUrl() + "/s.html").c_str(), &record), 1);

    auto abortTime = Clock::now();
    EXPECT_EQ(trovel.TrovelAbortSession(session), 1);
    EXPECT_EQ(stalled.get(), 0);
    // Far less than the minute of silence, so it was the abort that ended the fetch and not the
    // server.
    EXPECT_LT(Clock::now() - abortTime, std::chrono::seconds(5));
    EXPECT_EQ(stalledResponse.errorId, 4u);
    EXPECT_EQ(trovel.TrovelAbortSession(session), 0);  // nothing runs now
}

TEST_F(SessionTest, ATransferThatOutlastsItsTimeLimitFailsWithItsOwnError) {
    FetchRecord silent{};
    TrovelResponse response{};
    auto start = Clock::now();
    // The limit is 300 ms; the five seconds below leave room for a slow machine.
    EXPECT_EQ(Fetch(session, ScriptServer() + "/silent", silent, response, 300), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(response.errorId, 50u);
    EXPECT_TRUE(TrbFiles().empty());

    // The limit ends with the request.
    FetchRecord page{};
    WriteFile(NginxRoot() + "/t.html", "<p>in time</p>");
    // The same session is used without a limit, so a leftover one would show here.
    EXPECT_EQ(Fetch(session, Nginx().baseUrl() + "/t.html", page, response), 1);
    EXPECT_EQ(response.errorId, 0u);
}

TEST_F(SessionTest, ARequestCarriesHeaderLinesAndMayReturnItsRedirection) {
    TrovelRequest request{};
    std::string echo = ScriptServer() + "/echo";
    request.url = echo.c_str();
    // The caller gives no line break at the end. The echoed request shows the line properly ended
    // on both sides.
    request.headerLines = "If-None-Match: \"v1\"";
    TrovelResponse response{};
    ASSERT_EQ(trovel.TrovelSessionFetch(session, &request, &record, &response), 1);
    EXPECT_NE(Result().find("\r\nIf-None-Match: \"v1\"\r\n"), std::string::npos) << Result();

    std::string moved = ScriptServer() + "/moved/301";
    request = {};
    request.url = moved.c_str();
    // Without this the fetch would be expected to follow the redirection; here the 301 itself is
    // the result.
    request.returnRedirections = 1;
    record = {};
    ASSERT_EQ(trovel.TrovelSessionFetch(session, &request, &record, &response), 1);
    EXPECT_EQ(response.httpStatus, 301);
    char location[64];
    // The field is found by its name in lower case, and the target is returned as the server sent
    // it, not made into a full URL.
    EXPECT_EQ(trovel.TrovelSessionHttpField(session, "location", location, sizeof location), 1);
    EXPECT_STREQ(location, "/redirect/0");

    request = {};
    request.url = echo.c_str();
    // Neither "Bad" nor "line" has the colon of a header field, so the request is refused with an
    // error of its own.
    request.headerLines = "Bad\r\nline";
    record = {};
    EXPECT_EQ(trovel.TrovelSessionFetch(session, &request, &record, &response), 0);
    EXPECT_EQ(response.errorId, 57u);
}

// However slowly the data keeps coming, the transfer ends at its limit.
TEST_F(SessionTest, ADripEndsAtTheTransferTimeLimit) {
    // Headers and body are tried separately, since either could drip. A limit that started again
    // with each piece of data would never be reached.
    for (const char* path : {"/drip/head", "/drip/body"}) {
        SCOPED_TRACE(path);
        record = {};
        std::vector<uintptr_t> errors;
        auto start = Clock::now();
        EXPECT_EQ(FetchWithTimeLimit(ScriptServer() + path, 1000, &errors), 0);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(errors.back(), 50u);
        EXPECT_TRUE(TrbFiles().empty());
    }
}

// A hook that starts a second fetch on the session whose first fetch is waiting, and then aborts
// the first.
struct NestedFetch {
    const TrovelLibrary* trovel;
    TrovelSession* session;
    int result = -1;
    TrovelResponse response{};
    static int Hook(void* context) {
        auto& nested = *static_cast<NestedFetch*>(context);
        // The hook is called again and again during a wait; -1 marks that the nested fetch hasn't
        // been made yet.
        if (nested.result == -1) {
            FetchRecord record{};
            TrovelRequest request{};
            request.url = "http://127.0.0.1:1/";
            nested.result = nested.trovel->TrovelSessionFetch(nested.session, &request, &record,
                                                              &nested.response);
            // The stalled outer fetch would otherwise go on waiting for the server.
            nested.trovel->TrovelAbortSession(nested.session);
        }
        return 0;
    }
};

TEST_F(SessionTest, ASecondFetchOnABusySessionFailsWithError16) {
    NestedFetch nested{&trovel, session};
    trovel.TrovelSetSessionBlockingHook(session, NestedFetch::Hook, &nested);
    FetchRecord stalled{};
    TrovelResponse response{};
    EXPECT_EQ(Fetch(session, ScriptServer() + "/stall", stalled, response), 0);
    EXPECT_EQ(nested.result, 0);
    // Error 16 rather than a connection error: the busy session is noticed before the address
    // matters.
    EXPECT_EQ(nested.response.errorId, 16u);
}

}  // namespace
}  // namespace gtrx::test
