/*
 * Runs one document fetch through TrovelNetwork with a fake library underneath and the batch front
 * end's console writing to a temporary file. The fake's attempt posts an error text to the status
 * window, then sits in a blocking wait until the hook ends it. The test then checks the request
 * and abort counts and the printed message.
 */
#include "cli/batch_front_end.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "engine/trovel_network.h"
#include "engine/url_resolution.h"
#include "platform/blocking_call.h"
#include "tests/engine/fake_library.h"
#include "tests/engine/run_doubles.h"

namespace gtrx {
namespace {

// Rewinding flushes pending output and goes back to the start, so a second call, as in the failure
// message below, returns the whole text again.
std::string Written(std::FILE* file) {
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text += static_cast<char>(c);
    }
    return text;
}

// The library reports that the host did not answer, then waits for data that
// never comes: the idle timeout gives the transfer up as Skip Current would,
// so the host gets no second attempt.
TEST(BatchFrontEndTest, TransferIdleTooLongIsGivenUpWithoutARetry) {
    test::FakeLibrary library;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    ASSERT_NE(file, nullptr);
    std::FILE* out = file.get();
    Console console(out, stdin, false);
    BatchFrontEndSettings settings;
    // One second keeps the test short and is the number in the expected message.
    settings.timeoutSeconds = 1;
    BatchFrontEnd frontEnd(console, settings);
    TrovelNetwork network(library.entryPoints(), frontEnd);
    test::FakeOutput output;
    JobSettings job = test::TestSettings();
    std::unique_ptr<RetrievalRun> run = CreateRun(frontEnd, network, output);
    EXPECT_TRUE(InitRun(*run, job).ok());
    library.attempt = [&](FetchRecord&) {
        platform::SendWindowMessage(frontEnd.StatusWindow(), TROVEL_ERROR_TEXT_MESSAGE, 1,
                                    reinterpret_cast<intptr_t>("Could not connect"));
        platform::BlockingCall wait;
        // Only runHook() returning false ends this loop, so if the idle timeout did not fire the
        // test would hang rather than fail.
        while (wait.runHook()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    };

    UrlEntry entry;
    ParseUrl(entry, 0, "http://h/a.html");
    network.InstallBlockingHook();
    frontEnd.SetCurrentFetchUrl(&entry.urlText);
    FetchRecord record;
    EXPECT_FALSE(network.FetchDocument(*run, record, entry));
    network.RemoveBlockingHook();

    EXPECT_EQ(library.requests.size(), 1u);
    EXPECT_EQ(library.aborts, 1);
    EXPECT_NE(Written(out).find("Error:  Nothing received for 1 seconds from \"http://h/a.html\".  "
                                "Transfer given up.\n"),
              std::string::npos)
        << Written(out);
}

}  // namespace
}  // namespace gtrx
