// Compressed HTTP bodies: asked for, decoded, bounded, and refused when they
// come in a coding not asked for or broken.
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>

#include "tests/netlib/trovel_test.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

// Fetches pages in several content codings and checks that the caller sees only decoded bytes, or
// an error and no file. One test starts its own nginx and reads its access log to prove that the
// page really travelled compressed; the others use the scripted server. Get clears the record
// first, so each fetch makes a new result file.
class HttpContentCodingTest : public TrovelTest {
  protected:
    int Get(const std::string& url) {
        record = {};
        return trovel.GoGetThisURL(url.c_str(), &record);
    }
};

// The body bytes nginx logged for its one request.
long BytesSent(const NginxServer& nginx) {
    // Waits for the first log line, whose fields are split at spaces with the byte count in fifth
    // place.
    std::istringstream fields(nginx.awaitAccessLog(1));
    std::string time, method, uri, status;
    long bytes = -1;
    fields >> time >> method >> uri >> status >> bytes;
    return bytes;
}

TEST_F(HttpContentCodingTest, AGzippedPageFromNginxComesOutAsItIs) {
    TempDir root;
    std::string page;
    for (int i = 0; i < 3000; ++i) {
        page += "<p>Paragraph " + std::to_string(i) + " of a long page.</p>\n";
    }
    WriteFile(root.file("long.html"), page);
    // A server of its own, so that the log holds this one request and compression is on even for
    // small pages.
    NginxServer nginx(root.path(), "gzip on;\ngzip_min_length 1;");
    ASSERT_EQ(Get(nginx.baseUrl() + "/long.html"), 1);
    EXPECT_TRUE(Result() == page) << Result().size() << " bytes";
    EXPECT_EQ(record.contentLength, page.size());
    EXPECT_STREQ(record.contentType, "text/html");
    // The page has 112890 bytes, so fewer than 28222 may be sent. An uncompressed answer would
    // pass the checks above but not this one.
    EXPECT_LT(BytesSent(nginx), static_cast<long>(page.size() / 4));
}

TEST_F(HttpContentCodingTest, EveryCodingAskedForIsDecodedAndAnyOtherRefused) {
    for (const char* kind : {"gzip", "x-gzip", "deflate", "raw-deflate", "http10-gzip"}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(Get(ScriptServer() + "/coded/" + kind), 1);
        EXPECT_EQ(Result(), "<p>coded body</p>");
        // The length after decoding, not the one that was sent.
        EXPECT_EQ(record.contentLength, 17u);
        unlink(record.resultFile);
    }
    struct Case {
        const char* kind;
        uintptr_t error;
    };
    // "br" is not among the codings the request offers and gives error 52; gzip data that is cut
    // off or damaged gives 56.
    const Case refused[] = {{"br", 52}, {"cut-gzip", 56}, {"bad-gzip", 56}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.kind);
        RecordingWindow window;
        trovel.SetProgressMeterHwnd(window.handle());
        EXPECT_EQ(Get(ScriptServer() + "/coded/" + c.kind), 0);
        trovel.SetProgressMeterHwnd(0);
        EXPECT_EQ(window.errorIds(), (std::vector<uintptr_t>{c.error, 4}));
        EXPECT_STREQ(record.resultFile, "");
        EXPECT_TRUE(TrbFiles().empty());
    }
}

TEST_F(HttpContentCodingTest, ACompressionBombStopsAtTheRequestsLimit) {
    TrovelSession* session = trovel.TrovelOpenSession();
    TrovelRequest request{};
    std::string url = ScriptServer() + "/coded/bomb";
    // The request holds only a pointer, so the string must outlive the fetch.
    request.url = url.c_str();
    // One MiB, 1048576 bytes. Exceeding it is reported as error 51, then 4.
    request.maxDocumentBytes = 1 << 20;
    TrovelResponse response{};
    RecordingWindow window;
    trovel.TrovelSetSessionProgressWindow(session, window.handle());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(trovel.TrovelSessionFetch(session, &request, &record, &response), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(window.errorIds(), (std::vector<uintptr_t>{51, 4}));
    EXPECT_TRUE(TrbFiles().empty());
    // Closed while the window it reports to still exists.
    trovel.TrovelCloseSession(session);
}

}  // namespace
}  // namespace gtrx::test
