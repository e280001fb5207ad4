// Window handles and their messages.
//
// A window handle names a window procedure registered here. Messages are
// either sent (the procedure runs at once, on the caller's stack) or posted
// to a queue that the message pump delivers later, as are timer ticks. All of
// it belongs to the one user-interface thread; nothing here is locked.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

namespace platform {

// 0 names no window.
using WindowHandle = uintptr_t;

using WindowProcedure = std::function<intptr_t(WindowHandle window, uint32_t message,
                                               uintptr_t wParam, intptr_t lParam)>;

// Timer ticks arrive as this message with the timer id in wParam.
constexpr uint32_t kTimerMessage = 0x0113;
// First message number free for a program's own messages.
constexpr uint32_t kUserMessage = 0x0400;

struct WindowMessage {
    WindowHandle window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    // The copy of a text posted with PostWindowText; lParam points to it.
    std::shared_ptr<const std::string> text;
};

// Registers procedure and returns its new handle, never 0.
WindowHandle CreateWindowHandle(WindowProcedure procedure);
// Forgets the window with its posted messages and timers. A procedure that
// is running at that moment finishes normally.
void DestroyWindowHandle(WindowHandle window);
bool IsWindowHandle(WindowHandle window);

// Runs the window's procedure now and returns its result; 0 when window does
// not exist.
intptr_t SendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam);
// Queues the message for the pump; false when window does not exist.
bool PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues the message with a copy of text; when it is delivered (or peeked),
// lParam points to that copy, which lives as long as the WindowMessage.
bool PostWindowText(WindowHandle window, uint32_t message, uintptr_t wParam,
                    const std::string& text);

// Starts (or restarts) timer id of window, ticking every periodMs.
bool SetWindowTimer(WindowHandle window, uintptr_t id, unsigned periodMs);
void KillWindowTimer(WindowHandle window, uintptr_t id);

// Takes the next pending message (posted, or a due timer tick) for window,
// or for any window when window is 0. False when none is pending.
bool PeekWindowMessage(WindowHandle window, WindowMessage* message);
// Delivers message to its window's procedure; 0 when the window is gone.
intptr_t DispatchWindowMessage(const WindowMessage& message);
// Delivers every message pending for window (0: all windows), including
// those posted while doing so; returns how many were delivered.
int PumpWindowMessages(WindowHandle window = 0);
// Sleeps until a message is pending or timeoutMs has passed (< 0: until a
// message is pending; returns at once when nothing could ever arrive). With
// a toolkit installed it waits on the toolkit's events as well.
void WaitWindowMessage(int timeoutMs);

// A toolkit with an event queue of its own, such as the windows of the FLTK
// dialog backend. While one is installed, PeekWindowMessage first lets it
// handle its pending events (which may send messages to windows), so every
// loop that pumps window messages keeps the toolkit's windows alive too.
class ToolkitEvents {
  public:
    virtual ~ToolkitEvents() = default;
    // Handles the events that are pending, without waiting.
    virtual void dispatchPending() = 0;
    // Waits until events were handled or timeoutMs has passed (< 0: no limit).
    virtual void wait(int timeoutMs) = 0;
};
// toolkit must outlive its installation; nullptr removes it.
void SetToolkitEvents(ToolkitEvents* toolkit);

}  // namespace platform
