// CSO phone-book lookups through the library's exports, with the query
// dialog answered on the headless backend, against the project's scripted
// server (tests/servers/cso_script_server.py).
#include <string.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless_dialogs.h"
#include "tests/netlib/cso_server.h"
#include "tests/netlib/trovel_test.h"

namespace gtrx::test {
namespace {

constexpr int kCsoDialog = 101;
constexpr int kQueryField = 1000;

std::string RefusingCsoServer() {
    return "gopher://" + RefusingServer().substr(7);
}

std::string Page(const std::string& body) {
    return CrLf("<HTML>\n<BODY>\n<UL PLAIN>\n" + body + "\n</UL>\n</BODY>\n</HTML>\n");
}

class CsoLookupTest : public TrovelTest {
  protected:
    // Answers the next query dialog with query and OK.
    void AnswerWith(const std::string& query) {
        // The query is captured by value because the handler runs later, inside Lookup, when the
        // argument of AnswerWith may be gone.
        dialogs.onModal(kCsoDialog, [query](platform::HeadlessDialog& dialog) {
            dialog.type(kQueryField, query);
            dialog.pressKey(platform::Key::Return);
        });
    }
    // Returns what GoGetThisURL returns: 1 for a page, 0 for a failure or a lookup that was given
    // up.
    int Lookup(const std::string& base = CsoScript()) {
        return trovel.GoGetThisURL((base + "/2").c_str(), &record);
    }

    // The backend is declared before the object that installs it, so it is built first and
    // destroyed last and stays valid for as long as it is installed.
    platform::HeadlessBackend dialogs;
    platform::ScopedDialogBackend installed{dialogs};
};

TEST_F(CsoLookupTest, ResponsesBecomeAPageOfHeadingsMailLinksAndFieldLines) {
    struct Case {
        std::string query;
        std::string page;
    };
    // The odd entry checks escaping in both places: markup characters become entities in the text
    // but percent codes in the mailto link. Its long value must come out as 255 - 22 = 233
    // letters, and the After line shows that reading goes on properly behind it.
    const Case cases[] = {
        {"nobody", Page("<H1>Results of your search on nobody.</H1>\n\n"
                        "<H2>No matches to your query.\n</h2>\n")},
        {"two", Page("<H1>Results of your search on two.</H1>\n\n"
                     "<H2>There were 2 matches to your request.\n</h2>\n"
                     "\n<HR>\n<H2>Doe John </h2>\n"
                     "<H3><A HREF=\"mailto:jdoe@example.org\"><i>jdoe@example.org</i></a></h3>\n"
                     "<PRE>        Phone: 555-1234</PRE>\n"
                     "\n<HR>\n<H2>Roe Jane </h2>\n"
                     "<PRE>        Email: not available</PRE>\n"
                     "<PRE>        Phone: 555-9876</PRE>\n")},
        {"odd",
         Page("<H1>Results of your search on odd.</H1>\n\n"
              "<H2>There was 1 match to your request.\n</h2>\n"
              "\n<HR>\n<H2>Poe &lt;Edgar&gt; &amp; Co </h2>\n"
              "<PRE>        Phone number: 555-0000</PRE>\n"
              "<H3><A HREF=\"mailto:%22x%22%3Cy%3E@example.org\"><i>\"x\"&lt;y&gt;@example.org"
              "</i></a></h3>\n"
              "<PRE>         Long: " +
              std::string(255 - 22, 'a') +
              "</PRE>\n"
              "<PRE>        After: still read</PRE>\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        RecordingWindow window;
        trovel.SetProgressMeterHwnd(window.handle());
        AnswerWith(c.query);
        // Clears the result file name and the selector that the previous case left in the record.
        record = {};
        ASSERT_EQ(Lookup(), 1);
        EXPECT_EQ(record.internalType, 40);
        EXPECT_EQ(Result(), c.page);
        // The selector began as the "2" of the URL and is replaced by the command line sent to the
        // server.
        EXPECT_EQ(std::string(record.selector), "query " + c.query + " \r\n");
        EXPECT_GT(record.contentLength, 0u);
        EXPECT_EQ(TrbFiles(), std::vector<std::string>{record.resultFile});
        std::vector<std::string> status = window.texts(TROVEL_STATUS_TEXT_MESSAGE);
        EXPECT_EQ(status, (std::vector<std::string>{"Connecting to: 127.0.0.1",
                                                    "CSO lookup on " + c.query + "...", " "}));
        // Removed so that TrbFiles in the next case finds that case's file alone.
        std::filesystem::remove(record.resultFile);
    }
}

TEST_F(CsoLookupTest, TheDialogKeepsTheQueryAndTakesFortyCharactersAtMost) {
    std::string shown;
    bool selected = false;
    dialogs.onModal(kCsoDialog, [&](platform::HeadlessDialog& dialog) {
        platform::Rect frame = dialog.frame();
        // The dialog is centred on a screen of 1024 by 768. Each half is rounded down by itself: a
        // frame 301 wide would start at 512 - 150 = 362.
        EXPECT_EQ(frame.left, 1024 / 2 - frame.width() / 2);
        EXPECT_EQ(frame.top, 768 / 2 - frame.height() / 2);
        // 45 characters are typed, and the field keeps the 5 of "echo " and 35 of the 40 letters.
        dialog.type(kQueryField, "echo " + std::string(40, 'q'));
        EXPECT_EQ(dialog.text(kQueryField), "echo " + std::string(35, 'q'));
        dialog.click(platform::kIdOk);
    });
    ASSERT_EQ(Lookup(), 1);
    std::string query = "echo " + std::string(35, 'q');
    // The server shows the bytes it received in Python's notation, so the page holds a backslash
    // and a letter for CR and for LF, not the control characters.
    EXPECT_NE(Result().find("Received b'query " + query + " \\r\\n'"), std::string::npos)
        << Result();

    // The second dialog must open with the first query, focused and fully selected, so that typing
    // would replace it. Nothing is typed here: the OK command sent straight to the exported
    // procedure ends the dialog with the old text.
    dialogs.onModal(kCsoDialog, [&](platform::HeadlessDialog& dialog) {
        shown = dialog.text(kQueryField);
        selected = dialog.focused() == kQueryField && dialog.allSelected(kQueryField);
        // The exported procedure leaves F1's command to the platform.
        EXPECT_EQ(
            trovel.GetCSOInput(dialog.handle(), platform::kCommandMessage, platform::kIdHelp, 0),
            0);
        EXPECT_EQ(
            trovel.GetCSOInput(dialog.handle(), platform::kCommandMessage, platform::kIdOk, 0), 1);
    });
    record = {};
    ASSERT_EQ(Lookup(), 1);
    EXPECT_EQ(shown, query);
    EXPECT_TRUE(selected);
}

// A line break in the query would end the command line and send the rest as
// commands of their own.
TEST_F(CsoLookupTest, ControlCharactersInTheQueryAreSentAsBlanks) {
    // Each control character becomes one blank, so CR LF turns into two and the tab into one, and
    // quit stays part of the query line.
    AnswerWith("echo a\r\nquit\r\nb\tc");
    ASSERT_EQ(Lookup(), 1);
    EXPECT_NE(Result().find("Received b'query echo a  quit  b c \\r\\n'"), std::string::npos)
        << Result();
}

TEST_F(CsoLookupTest, NoAnswerFromTheDialogLeavesTheRecordAndTheLastErrorAlone) {
    struct Case {
        const char* what;
        bool scripted;
    };
    for (const Case& c : {Case{"Cancel", true}, Case{"no one to ask, as in a batch run", false}}) {
        SCOPED_TRACE(c.what);
        record = {};
        // A URL that cannot be parsed sets the last error to 14, a known value that the lookup
        // must then leave in place.
        ASSERT_EQ(trovel.GoGetThisURL("gopher://no-slash", &record), 0);
        ASSERT_EQ(trovel.UtlGetLastError(), 14u);
        if (c.scripted) {
            dialogs.onModal(kCsoDialog, [](platform::HeadlessDialog& dialog) {
                dialog.type(kQueryField, "two");
                dialog.click(platform::kIdCancel);
            });
        }
        record = {};
        strcpy(record.contentType, "kept/type");
        EXPECT_EQ(Lookup(), 0);
        EXPECT_EQ(trovel.UtlGetLastError(), 14u);
        // The selector is filled in although no answer came, because the URL is taken apart before
        // the dialog opens.
        EXPECT_STREQ(record.selector, "2");
        EXPECT_STREQ(record.contentType, "kept/type");
        EXPECT_STREQ(record.resultFile, "");
        EXPECT_EQ(record.contentLength, 0u);
        EXPECT_TRUE(TrbFiles().empty());
    }
    // The dialog was opened in both cases, also when no handler was waiting for it.
    EXPECT_EQ(dialogs.dialogsOpened(), (std::vector<int>{kCsoDialog, kCsoDialog}));
}

TEST_F(CsoLookupTest, ANoServerFailsWithError1AndLeavesNoFile) {
    AnswerWith("two");
    EXPECT_EQ(Lookup(RefusingCsoServer()), 0);
    EXPECT_EQ(trovel.UtlGetLastError(), 1u);
    EXPECT_TRUE(TrbFiles().empty());
}

TEST_F(CsoLookupTest, AbortEndsAStalledLookupWithError27) {
    RecordingWindow window;
    trovel.SetProgressMeterHwnd(window.handle());
    // The abort is tied to received bytes, so it falls into the stalled answer and not into the
    // dialog or the connecting.
    AbortFromHook abort(trovel, [&] { return window.receivedBytes(); });
    AnswerWith("stall");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Lookup(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(abort.result(), 1);
    EXPECT_EQ(trovel.UtlGetLastError(), 27u);
    EXPECT_TRUE(TrbFiles().empty());
}

TEST_F(CsoLookupTest, AbortWhileTheDialogIsOpenEndsTheLookupBeforeItConnects) {
    // Sets the last error to 14 beforehand. A connection attempt to the refusing server would
    // change it to 1, so finding 14 at the end proves that none was made.
    ASSERT_EQ(trovel.GoGetThisURL("gopher://no-slash", &record), 0);
    int aborted = -1;
    dialogs.onModal(kCsoDialog, [&](platform::HeadlessDialog& dialog) {
        aborted = trovel.Abort();
        // The dialog is still answered with a valid query and OK, which leaves the abort as the
        // only reason for the lookup to end.
        dialog.type(kQueryField, "two");
        dialog.click(platform::kIdOk);
    });
    record = {};
    EXPECT_EQ(Lookup(RefusingCsoServer()), 0);
    EXPECT_EQ(aborted, 1);
    EXPECT_EQ(trovel.UtlGetLastError(), 14u);
    EXPECT_TRUE(TrbFiles().empty());
}

}  // namespace
}  // namespace gtrx::test
