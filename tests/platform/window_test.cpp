/*
 * Checks the window message functions by creating windows whose procedures record what reaches
 * them. Sending runs the procedure inside the call, while posting queues a message until a pump or
 * a peek takes it, and timers arrive through that same queue. The fixture keeps the recorded
 * messages and the handles it created, so a test can compare the order and content of deliveries
 * and the windows are destroyed afterwards.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

struct Received {
    WindowHandle window;
    uint32_t message;
    uintptr_t wParam;
    std::string text;
};

class WindowTest : public ::testing::Test {
  protected:
    WindowHandle Recording() {
        WindowHandle handle = CreateWindowHandle([this](WindowHandle window, uint32_t message,
                                                        uintptr_t wParam, intptr_t lParam) {
            // In these tests only kUserMessage + 1 carries a text pointer in lParam; other
            // messages carry a plain number that must not be dereferenced. The text is copied here
            // because the pointer is only relied on during delivery.
            std::string text =
                message == kUserMessage + 1 ? reinterpret_cast<const char*>(lParam) : std::string();
            received.push_back({window, message, wParam, text});
            return static_cast<intptr_t>(wParam * 2);
        });
        windows.push_back(handle);
        return handle;
    }
    // The procedures capture this, so their windows have to go before the fixture does. A test may
    // have destroyed its window already, so the call also has to accept a handle that is no longer
    // live.
    void TearDown() override {
        for (WindowHandle window : windows) {
            DestroyWindowHandle(window);
        }
    }

    std::vector<Received> received;
    std::vector<WindowHandle> windows;
};

TEST_F(WindowTest, SentMessagesRunTheProcedureAtOnce) {
    WindowHandle window = Recording();
    EXPECT_EQ(SendWindowMessage(window, kUserMessage, 21, 0), 42);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].window, window);
    // No window was created with this handle, so the send yields 0 and no procedure runs.
    EXPECT_EQ(SendWindowMessage(window + 1000, kUserMessage, 21, 0), 0);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(WindowTest, PostedMessagesWaitForThePumpOfTheirWindow) {
    WindowHandle first = Recording();
    WindowHandle second = Recording();
    ASSERT_TRUE(PostWindowMessage(first, kUserMessage, 1, 0));
    ASSERT_TRUE(PostWindowMessage(second, kUserMessage, 2, 0));
    ASSERT_TRUE(PostWindowMessage(first, kUserMessage, 3, 0));
    EXPECT_FALSE(PostWindowMessage(0, kUserMessage, 4, 0));
    EXPECT_TRUE(received.empty());

    // Pumping one window delivers its messages 1 and 3 in posting order and leaves the other
    // window's message queued for the unfiltered pump below.
    EXPECT_EQ(PumpWindowMessages(first), 2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].wParam, 1u);
    EXPECT_EQ(received[1].wParam, 3u);
    EXPECT_EQ(PumpWindowMessages(), 1);
    EXPECT_EQ(received[2].window, second);
}

TEST_F(WindowTest, PostedTextsAreCopiesThatLiveUntilDelivered) {
    WindowHandle window = Recording();
    std::string text = "first line";
    PostWindowText(window, kUserMessage + 1, 0, text);
    // Changing the string between the two posts would expose a queue that kept a pointer to it
    // instead of a copy.
    text = "changed";
    PostWindowText(window, kUserMessage + 1, 0, text);
    PumpWindowMessages(window);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].text, "first line");
    EXPECT_EQ(received[1].text, "changed");
}

TEST_F(WindowTest, DestroyingAWindowDropsItsMessagesAndTimers) {
    WindowHandle window = Recording();
    PostWindowMessage(window, kUserMessage, 1, 0);
    SetWindowTimer(window, 7, 1);
    DestroyWindowHandle(window);
    // Gives a timer that outlived its window the chance to come due, as its interval is only 1.
    WaitWindowMessage(5);
    EXPECT_EQ(PumpWindowMessages(), 0);
    EXPECT_FALSE(IsWindowHandle(window));
}

TEST_F(WindowTest, AProcedureMayDestroyItsOwnWindow) {
    WindowHandle window = 0;
    int calls = 0;
    window = CreateWindowHandle([&](WindowHandle, uint32_t, uintptr_t, intptr_t) {
        // The procedure still uses its captures after this call, so it has to stay alive until it
        // returns. The first send therefore gives 1, and the second finds no window and gives 0.
        DestroyWindowHandle(window);
        return static_cast<intptr_t>(++calls);
    });
    EXPECT_EQ(SendWindowMessage(window, kUserMessage, 0, 0), 1);
    EXPECT_EQ(SendWindowMessage(window, kUserMessage, 0, 0), 0);
}

TEST_F(WindowTest, TimersTickThroughThePumpUntilKilled) {
    WindowHandle window = Recording();
    ASSERT_TRUE(SetWindowTimer(window, 2, 10));
    EXPECT_EQ(PumpWindowMessages(window), 0);  // not due yet
    WaitWindowMessage(-1);                     // until the tick is due
    WindowMessage message;
    ASSERT_TRUE(PeekWindowMessage(window, &message));
    EXPECT_EQ(message.message, kTimerMessage);
    EXPECT_EQ(message.wParam, 2u);
    KillWindowTimer(window, 2);
    // Twice the timer's interval, so a timer still running would have ticked again.
    WaitWindowMessage(20);
    EXPECT_FALSE(PeekWindowMessage(window, &message));
}

}  // namespace
}  // namespace platform
