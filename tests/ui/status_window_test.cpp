/*
 * Drives the status window without a screen: front-end calls, window messages, clicks and keys go
 * in, and the texts, icons and painted pieces the headless backend keeps are read back. Most
 * checks share a fixture that opens the window afresh for each test, with a fake library standing
 * in for the network. The cancel and parallel tests at the end load the real library and use local
 * servers, so startup and shutdown calls bracket their fetches. Message box answers are queued
 * before the event that raises the question is handled, as no person is there to press a button.
 */
#include "ui/windowed_front_end.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "binding/trovel_binding.h"
#include "engine/retrieval_run.h"
#include "engine/trovel_network.h"
#include "engine/url_resolution.h"
#include "platform/headless_dialogs.h"
#include "tests/engine/fake_library.h"
#include "tests/engine/run_doubles.h"
#include "tests/support/paced_servers.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"
#include "ui/dialog_templates.h"
#include "ui/icons.h"

namespace gtrx {
namespace {

using namespace status_window;
using Strings = std::vector<std::string>;
using platform::HeadlessDialog;
using platform::PaintedText;

constexpr platform::Color kBlue{0, 0, 255};
constexpr platform::Color kWhite{255, 255, 255};

// A run whose fetches go through the real TrovelNetwork with its blocking
// hook, for fetching one URL as the main loop does.
class FetchingRun {
  public:
    // The initialisers of the members below rely on their order: run_ is created from frontEnd_,
    // network_ and output_, so it must be declared after them, and it is destroyed before the
    // network and output it was given.
    FetchingRun(const NetLibraryEntryPoints& library, FrontEnd& frontEnd, const std::string& url)
        : frontEnd_(frontEnd), network_(library, frontEnd) {
        EXPECT_TRUE(InitRun(*run_, settings_).ok());
        ParseUrl(entry_, 0, url);
    }

    bool fetch() {
        // Names the URL the window works on; the front-end gets a pointer into entry_, which
        // therefore has to outlive the fetch. The hook is in place only around FetchDocument, and
        // that is the time in which clicks can be handled while the library waits.
        frontEnd_.SetCurrentFetchUrl(&entry_.urlText);
        network_.InstallBlockingHook();
        FetchRecord record;
        bool fetched = network_.FetchDocument(*run_, record, entry_);
        network_.RemoveBlockingHook();
        return fetched;
    }

  private:
    FrontEnd& frontEnd_;
    JobSettings settings_ = test::TestSettings();
    TrovelNetwork network_;
    test::FakeOutput output_;
    std::unique_ptr<RetrievalRun> run_ = CreateRun(frontEnd_, network_, output_);
    UrlEntry entry_;
};

class StatusWindowTest : public testing::Test {
  protected:
    StatusWindowTest() {
        RegisterProgramIcons();
        frontEnd.open(0);
    }

    // Looks the dialog up by the current handle on every call, so it follows a window that a test
    // closed and opened again. A reference kept across such a change would point at the old
    // dialog.
    HeadlessDialog& window() {
        HeadlessDialog* open = platform::HeadlessBackend::Find(frontEnd.StatusWindow());
        EXPECT_NE(open, nullptr);
        return *open;
    }
    // Whether the animation timer ticks within a generous wait.
    bool animationTicks() {
        // A tick counts only once its message is pumped, and it shows as the icon leaving
        // kStillIconId. The icon must therefore be the still one when the animation is expected
        // not to run.
        platform::WaitWindowMessage(1000);
        frontEnd.PumpStatusMessages();
        return window().icon(kAnimation) != kStillIconId;
    }

    // The order matters: the backend is installed by scoped before frontEnd exists, and it is
    // removed only after frontEnd has been destroyed.
    platform::HeadlessBackend backend;
    platform::ScopedDialogBackend scoped{backend};
    test::FakeLibrary library;
    WindowedFrontEnd frontEnd;
};

TEST_F(StatusWindowTest, ShowsItsTemplateTextsWhileTheListIsBuilt) {
    EXPECT_EQ(window().text(kStatusText), "Building list of URLs to retrieve....");
    EXPECT_EQ(window().text(kLeftToGo), "1");
    EXPECT_EQ(window().text(kDestinationSize), "0K");
    EXPECT_FALSE(window().visible(kProgressBar));
    EXPECT_FALSE(window().visible(kAnimation));
    EXPECT_FALSE(window().enabled(kSkipCurrent));
    // The expected value holds for a screen 1024 wide: the left edge is its middle, 512, less half
    // the window's width.
    EXPECT_EQ(window().frame().left, 1024 / 2 - window().frame().width() / 2);
}

TEST_F(StatusWindowTest, CountersUrlAndDestinationSize) {
    std::string url = "http://h/a/very/long/path/a.html";
    // The last argument marks the change from building the list to retrieving: the opening text
    // goes, and the bar and the animation appear.
    frontEnd.UpdateStatusCounters(0, nullptr, 0, 0, 5, false, true);
    EXPECT_EQ(window().text(kStatusText), "");
    EXPECT_TRUE(window().visible(kProgressBar));
    EXPECT_TRUE(window().visible(kAnimation));

    // The three counts are passed as failed, retrieved, left to go. Here 1, 2, 3 must show as 1
    // failed, 2 retrieved and 3 left; the values differ so that a swapped pair is noticed.
    frontEnd.UpdateStatusCounters(1234567, &url, 1, 2, 3, false, false);
    EXPECT_EQ(window().text(kRetrieved), "2");
    EXPECT_EQ(window().text(kFailed), "1");
    EXPECT_EQ(window().text(kLeftToGo), "3");
    EXPECT_EQ(window().text(kCurrentUrl), url);
    EXPECT_FALSE(window().allSelected(kCurrentUrl));  // the caret at its end
    EXPECT_EQ(window().text(kTransferred), "0 Bytes");
    EXPECT_EQ(window().text(kDestinationSize), "1,234,567 Bytes");

    frontEnd.UpdateStatusCounters(0, nullptr, 1, 3, 0, false, false);  // 0 leaves the size
    EXPECT_EQ(window().text(kDestinationSize), "1,234,567 Bytes");
    // The sixth argument ends the retrieval and sets the closing text. A size other than 0
    // replaces the one shown, even by a smaller number, and a null URL empties the URL field.
    frontEnd.UpdateStatusCounters(999, nullptr, 1, 4, 0, true, false);
    EXPECT_EQ(window().text(kDestinationSize), "999 Bytes");
    EXPECT_EQ(window().text(kCurrentUrl), "");
    EXPECT_EQ(window().text(kStatusText), "Retrieval Completed!");

    frontEnd.SetInlineImageCount(3);
    // A count of 0 leaves the earlier 3 standing, as a size of 0 does for the destination.
    frontEnd.SetInlineImageCount(0);
    EXPECT_EQ(window().text(kInlineImages), "3");
}

// The bar: blue from the left with white text, the rest white with blue
// text, the percentage centred on the whole.
TEST_F(StatusWindowTest, TheBarShowsTheShareDone) {
    // The share done counts failures too: 1 failed and 3 retrieved with 6 left is 4 of 10, so 40%.
    // With 1 of 301 the share is about 0.3 percent but must read 1%, while 0 of 4 stays 0%.
    struct Case {
        uint32_t failed, retrieved, left;
        std::string text;
        int filledRight;  // 0: no filled part
    } cases[] = {
        {1, 3, 6, "40%", 0},
        {1, 0, 300, "1%", 0},
        {0, 0, 4, "0%", 0},
        {0, 7, 0, "100%", 0},
    };
    frontEnd.UpdateStatusCounters(0, nullptr, 0, 0, 10, false, true);
    // The control is 113 by 12 dialog units, turned into pixels with a 6 by 13 base: 113 * 6 / 4 =
    // 169 and 12 * 13 / 8 = 19. One pixel of border on each side leaves 1 to 168 across and 1 to
    // 18 down.
    platform::Rect inner = {1, 1, 113 * 6 / 4 - 1, 12 * 13 / 8 - 1};
    for (const Case& c : cases) {
        frontEnd.UpdateStatusCounters(0, nullptr, c.failed, c.retrieved, c.left, false, false);
        std::vector<PaintedText> painted = window().paint(kProgressBar);
        int percent = std::stoi(c.text);
        int x = inner.right / 2;
        int y = (inner.bottom - 13) / 2;
        // At 40% this is 168 * 40 / 100 = 67. At 1% it is 1, the same as the left edge, so the
        // filled piece has no width but is still expected among the painted ones.
        int filledRight = inner.right * percent / 100;
        std::vector<PaintedText> expected;
        if (percent > 0) {
            // Both pieces carry the whole text at the same x and y, each clipped to its own
            // rectangle, so a digit lying across the boundary changes colour in the middle.
            expected.push_back({c.text, x, y, {1, 1, filledRight, inner.bottom}, kWhite, kBlue});
        }
        // With nothing done the white piece starts at 1, inside the border, where filledRight
        // would be 0. At 100% it runs from 168 to 168 and is expected all the same.
        expected.push_back({c.text,
                            x,
                            y,
                            {percent > 0 ? filledRight : 1, 1, inner.right, inner.bottom},
                            kBlue,
                            kWhite});
        EXPECT_EQ(painted, expected) << c.text;
    }
}

TEST_F(StatusWindowTest, TheAnimationResumesOnlyWhenItWasRunning) {
    frontEnd.UpdateStatusCounters(0, nullptr, 0, 0, 1, false, true);
    struct Case {
        bool runningBefore;
        bool runningAfter;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        c.runningBefore ? frontEnd.StartAnimation() : frontEnd.StopAnimation();
        // The answer is queued first because the click raises the question at once and takes the
        // answer from the queue.
        backend.answerBoxes({platform::ButtonNo});
        window().click(kCancel);  // Cancel answered No
        EXPECT_FALSE(frontEnd.CancelRequested());
        EXPECT_EQ(animationTicks(), c.runningAfter) << c.runningBefore;
        // Besides checking that stopping brings back the still icon, this gives the next case the
        // starting point animationTicks() needs.
        frontEnd.StopAnimation();
        EXPECT_EQ(window().icon(kAnimation), kStillIconId);
    }
}

TEST_F(StatusWindowTest, ConfirmedCancelClosesTheWindowAndAbortsOnlyAFetchInProgress) {
    std::string url = "http://h/a.html";
    struct Case {
        const std::string* fetching;
        int aborts;
    } cases[] = {{&url, 1}, {nullptr, 0}};
    int aborts = 0;
    frontEnd.SetTransferAbort([&] { ++aborts; });
    for (const Case& c : cases) {
        aborts = 0;
        // The case before closed the window, so each one opens its own.
        frontEnd.open(0);
        // The handle is kept because StatusWindow() gives 0 after the cancel, while the owner of
        // the question and the closed dialog are still checked against it.
        platform::WindowHandle status = frontEnd.StatusWindow();
        frontEnd.SetCurrentFetchUrl(c.fetching);
        backend.answerBoxes({platform::ButtonYes});
        // Escape must act as the Cancel button does. The abort callback then runs only if a
        // current fetch URL is set, so the null case expects none.
        window().pressKey(platform::Key::Escape);

        const platform::MessageBoxRequest& question = backend.boxes().back();
        EXPECT_TRUE(question.text.starts_with("Cancelling may invalidate some jump"));
        EXPECT_EQ(question.caption, "Warning");
        EXPECT_EQ(question.buttons, platform::MessageButtons::YesNo);
        EXPECT_EQ(question.owner, status);
        EXPECT_EQ(aborts, c.aborts);
        EXPECT_TRUE(frontEnd.CancelRequested());
        EXPECT_TRUE(frontEnd.PumpStatusMessages());
        EXPECT_EQ(frontEnd.StatusWindow(), 0u);
        EXPECT_EQ(platform::FindDialog(status), nullptr);
        // The run's calls find no window and do nothing.
        frontEnd.SetStatusText("after");
        frontEnd.UpdateStatusCounters(1, &url, 0, 1, 0, true, false);
        // The shutdown notice outlasts the status window and the calls above; it goes only when it
        // is destroyed explicitly.
        EXPECT_TRUE(frontEnd.shutdownNoticeShown());
        frontEnd.DestroyShutdownNotice();
        EXPECT_FALSE(frontEnd.shutdownNoticeShown());
    }
}

TEST_F(StatusWindowTest, LibraryMessagesShowAndReachTheRunLog) {
    test::TempDir dir;
    JobSettings settings = test::TestSettings();
    settings.logfile = dir.file("run.log");
    // Serves only to construct the fake network; the run itself is given the fixture's front-end.
    test::RecordingFrontEnd unused;
    test::FakeNetwork network(unused);
    test::FakeOutput output;
    std::unique_ptr<RetrievalRun> run = CreateRun(frontEnd, network, output);
    EXPECT_TRUE(InitRun(*run, settings).ok());
    frontEnd.setRun(run.get());

    platform::WindowHandle status = frontEnd.StatusWindow();
    auto send = [&](uint32_t message, uintptr_t wParam, const char* text) {
        platform::SendWindowMessage(status, message, wParam, reinterpret_cast<intptr_t>(text));
    };
    send(TROVEL_STATUS_TEXT_MESSAGE, 0, "Retrieving: /a.html");
    EXPECT_EQ(window().text(kStatusText), "Retrieving: /a.html");
    // The byte count travels in the last parameter and is shown without separators, unlike the
    // destination size, which is grouped by thousands.
    platform::SendWindowMessage(status, TROVEL_BYTE_COUNT_MESSAGE, 0, 1234567);
    EXPECT_EQ(window().text(kTransferred), "1234567 Bytes");

    // Ids 1, 2, 7 and 21 mark a host failure, 4 and 19 do not. 0x10015 has the low 16 bits 0x15,
    // which is 21, so its high part must be ignored.
    struct Case {
        uintptr_t id;
        const char* text;
        bool hostFailure;
    } cases[] = {
        {4, "Unable to retrieve URL", false},
        {0x10015, "Unable to connect to News server.", true},  // only the low 16 bits count
        {1, "Unable to connect to host.", true},
        {2, "Unable to resolve host name.", true},
        {7, "Unable to login to FTP server.", true},
        {19, "No password supplied for FTP login. ", false},
    };
    std::string expectedLog;
    for (const Case& c : cases) {
        // Without this a failure seen in one case would carry over, and id 19, sent after 7, would
        // seem to be one.
        frontEnd.ClearHostFailureSeen();
        send(TROVEL_ERROR_TEXT_MESSAGE, c.id, c.text);
        EXPECT_EQ(frontEnd.HostFailureSeen(), c.hostFailure) << c.id;
        // Id 4 adds nothing to the expected text. The others must stand in the log one directly
        // after another, in the order sent, each ended by CR LF.
        if (c.id != 4) {
            expectedLog += std::string(c.text) + "\r\n";
        }
    }
    // The front-end holds a plain pointer to the run, so it is detached before the run is
    // destroyed. The log is read only after that.
    frontEnd.setRun(nullptr);
    DestroyRun(std::move(run));
    EXPECT_NE(test::ReadFile(dir.file("run.log")).find(expectedLog), std::string::npos);
}

// Skip Current pressed while the library reports that the host did not
// answer: the fetch ends without its retry.
TEST_F(StatusWindowTest, SkipCurrentDuringAFetchEndsItWithoutARetry) {
    FetchingRun run(library.entryPoints(), frontEnd, "http://h/a.html");
    // Runs inside FetchDocument in place of the library's request, so the click arrives in
    // mid-fetch. Error 1 marks a host failure, and returning 0 reports that the fetch failed.
    library.attempt = [&](FetchRecord&) {
        EXPECT_TRUE(window().enabled(kSkipCurrent));
        platform::SendWindowMessage(frontEnd.StatusWindow(), TROVEL_ERROR_TEXT_MESSAGE, 1,
                                    reinterpret_cast<intptr_t>("Unable to connect to host."));
        backend.answerBoxes({platform::ButtonYes});
        window().click(kSkipCurrent);
        return 0;
    };
    EXPECT_FALSE(run.fetch());
    // A single request shows that no retry followed, and a single abort that the skip stopped the
    // transfer. Skipping must not count as cancelling the run, which the last check covers.
    EXPECT_EQ(library.requests.size(), 1u);
    EXPECT_EQ(library.aborts, 1);
    EXPECT_EQ(backend.boxes().back().text, "Really want to skip \"http://h/a.html\"?");
    EXPECT_FALSE(window().enabled(kSkipCurrent));
    EXPECT_FALSE(frontEnd.CancelRequested());
}

// Cancel pressed while the real library waits on a server that never
// answers: the fetch ends, and with it the notice shown meanwhile.
TEST(StalledFetchTest, CancelEndsAFetchThatWaits) {
    int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = test::LoopbackAddress(0);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), length), 0);
    // Nothing ever accepts. The system completes the connection from the listen queue, so the
    // client can connect and then waits for a reply that does not come.
    ASSERT_EQ(listen(silent, 4), 0);
    // Binding to port 0 lets the system choose a free port; it is read back here to build the URL.
    getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/slow";

    platform::HeadlessBackend backend;
    platform::ScopedDialogBackend scoped(backend);
    TrovelBinding binding;
    ASSERT_EQ(binding.bind({GTRX_BIN_DIR "/libtrovel32.so"}), TrovelBinding::Result::kBound);
    binding.entryPoints().StartupTrovel();
    WindowedFrontEnd frontEnd;
    FetchingRun run(binding.entryPoints(), frontEnd, url);

    frontEnd.open(0);
    // The person presses Cancel; the blocking hook takes the click while the
    // library waits for the reply.
    platform::PostWindowMessage(frontEnd.StatusWindow(), platform::kCommandMessage,
                                platform::kIdCancel, 0);
    backend.answerBoxes({platform::ButtonYes});
    EXPECT_FALSE(run.fetch());
    EXPECT_TRUE(frontEnd.CancelRequested());
    EXPECT_EQ(frontEnd.StatusWindow(), 0u);
    EXPECT_FALSE(frontEnd.shutdownNoticeShown());
    // The notice is already gone when the fetch returns, so the list of opened dialogs is what
    // proves that it was shown, after the status window.
    EXPECT_EQ(backend.dialogsOpened(),
              (std::vector<int>{kStatusDialogId, kShutdownNoticeDialogId}));
    binding.entryPoints().ShutdownTrovel();
    close(silent);
}

// A status window whose user presses Skip Current as soon as the fetch of
// one document begins (the click is handled while the walk waits for it).
// Its server's robots file comes first, shown under the document's URL.
class SkippingFrontEnd : public WindowedFrontEnd {
  public:
    explicit SkippingFrontEnd(std::string skipped) : skipped_(std::move(skipped)) {}
    void SetCurrentFetchUrl(const std::string* url) override {
        WindowedFrontEnd::SetCurrentFetchUrl(url);
        // Only calls with the skipped URL are counted, since the count comes last in the
        // condition. The first is for the robots file and the second for the document; later ones
        // post nothing, so there is one click.
        if (url && *url == skipped_ && ++shown_ == 2) {
            // Posted, not sent: this call returns first, and the click is handled when the walk
            // next takes its messages.
            platform::PostWindowMessage(StatusWindow(), platform::kCommandMessage, kSkipCurrent, 0);
        }
    }

  private:
    std::string skipped_;
    int shown_ = 0;
};

// Several documents in transfer at once: Skip Current gives up the one the
// status window shows (a slow one), and the others are converted.
TEST(ParallelFetchTest, SkipCurrentSkipsTheDocumentShownWhileOthersGoOn) {
    test::PacedServers servers(3, 0);
    std::string slow = servers.url(0, "/slow/30/a");
    Strings others = {servers.url(1, "/p1.html"), servers.url(2, "/p3.html")};
    test::TempDir dir;
    test::WriteFile(dir.file("start.html"), "<p>start</p>");
    std::string start = "file://localhost" + dir.file("start.html");

    platform::HeadlessBackend backend;
    platform::ScopedDialogBackend scoped(backend);
    TrovelBinding binding;
    ASSERT_EQ(binding.bind({GTRX_BIN_DIR "/libtrovel32.so"}), TrovelBinding::Result::kBound);
    binding.entryPoints().StartupTrovel();
    {
        // The inner block destroys the front-end and the network before the library is shut down.
        SkippingFrontEnd frontEnd(slow);
        TrovelNetwork network(binding.entryPoints(), frontEnd);
        test::FakeOutput output;
        // The start page's own text has no links; the fake output supplies these three when the
        // page is converted.
        output.links[start] = {slow, others[0], others[1]};
        JobSettings settings = test::TestSettings(dir.file("out.vff"));
        // The links lead to hosts other than the start page's, so the walk must be allowed to
        // leave it.
        settings.origin_host_only = 0;
        settings.logfile = dir.file("run.log");
        settings.parallel = 4;
        std::unique_ptr<RetrievalRun> run = CreateRun(frontEnd, network, output);
        EXPECT_TRUE(InitRun(*run, settings).ok());
        frontEnd.open(0);
        backend.answerBoxes({platform::ButtonYes});
        auto began = std::chrono::steady_clock::now();
        StartRun(*run, "", start);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));

        ASSERT_FALSE(backend.boxes().empty());
        EXPECT_EQ(backend.boxes()[0].text, "Really want to skip \"" + slow + "\"?");
        Strings converted;
        for (const std::string& event : output.events) {
            if (event.starts_with("convert ")) {
                // The URL is the last word of a convert event, so everything after the final space
                // is taken.
                converted.push_back(event.substr(event.rfind(' ') + 1));
            }
        }
        // The order is fixed too: the start page, then the two others as they were linked,
        // although they were fetched side by side.
        EXPECT_EQ(converted, (Strings{start, others[0], others[1]}));
        std::string log = test::ReadFile(dir.file("run.log"));
        // A skipped document is logged as one that could not be retrieved, and no retry may be
        // logged for any document.
        EXPECT_NE(log.find("Error:  Could not retrieve URL:  \"" + slow + "\""), std::string::npos)
            << log;
        EXPECT_EQ(log.find("Retrying"), std::string::npos) << log;
        DestroyRun(std::move(run));
    }
    binding.entryPoints().ShutdownTrovel();
}

}  // namespace
}  // namespace gtrx
