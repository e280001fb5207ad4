/*
 * Keeps procedures, posted messages and timers in one table, and moves messages from there to the
 * procedures. Posting and setting a timer only record work; PeekWindowMessage takes one item out,
 * and DispatchWindowMessage runs the procedure through SendWindowMessage. PumpWindowMessages
 * repeats those two steps until nothing is pending. WaitWindowMessage takes no message itself, so
 * a loop must peek or pump after it.
 */
#include "platform/window.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <thread>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
    WindowHandle window;
    uintptr_t id;
    std::chrono::milliseconds period;
    Clock::time_point due;
};

struct WindowTable {
    // Counts up and is never reset, so the first handle is 1 and the handle of a destroyed window
    // does not come to name a newer one.
    WindowHandle lastHandle = 0;
    // Shared, so that a procedure destroying its own window finishes safely.
    std::map<WindowHandle, std::shared_ptr<WindowProcedure>> procedures;
    std::deque<WindowMessage> posted;
    std::deque<Timer> timers;
    ToolkitEvents* toolkit = nullptr;
};

WindowTable& Table() {
    static WindowTable table;
    return table;
}

bool Matches(WindowHandle filter, WindowHandle window) {
    return filter == 0 || filter == window;
}

bool TakePosted(WindowHandle filter, WindowMessage* message) {
    auto& posted = Table().posted;
    // Finds the oldest match and leaves other windows' messages in order: from A1, B1, A2 a filter
    // of B takes B1 and leaves A1, A2.
    auto found = std::find_if(posted.begin(), posted.end(),
                              [&](const WindowMessage& m) { return Matches(filter, m.window); });
    if (found == posted.end()) {
        return false;
    }
    *message = *found;
    posted.erase(found);
    return true;
}

bool TakeDueTimer(WindowHandle filter, WindowMessage* message) {
    auto now = Clock::now();
    // Stops at the first due timer in the order they were set, not at the most overdue one. With a
    // period of 100 ms, a timer due at 1000 and looked at only at 1350 gives one tick and is next
    // due at 1450.
    for (Timer& timer : Table().timers) {
        if (Matches(filter, timer.window) && timer.due <= now) {
            // Ticks missed while busy collapse into one, as on Windows.
            timer.due = now + timer.period;
            *message = {timer.window, kTimerMessage, timer.id, 0, nullptr};
            return true;
        }
    }
    return false;
}

}  // namespace

WindowHandle CreateWindowHandle(WindowProcedure procedure) {
    WindowTable& table = Table();
    WindowHandle handle = ++table.lastHandle;
    table.procedures[handle] = std::make_shared<WindowProcedure>(std::move(procedure));
    return handle;
}

void DestroyWindowHandle(WindowHandle window) {
    WindowTable& table = Table();
    table.procedures.erase(window);
    std::erase_if(table.posted, [&](const WindowMessage& m) { return m.window == window; });
    std::erase_if(table.timers, [&](const Timer& t) { return t.window == window; });
}

bool IsWindowHandle(WindowHandle window) {
    return Table().procedures.contains(window);
}

intptr_t SendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) {
    auto found = Table().procedures.find(window);
    if (found == Table().procedures.end()) {
        return 0;
    }
    // Copying the pointer, not the function, keeps the procedure alive through the call while its
    // captured state stays shared with later calls.
    std::shared_ptr<WindowProcedure> procedure = found->second;
    return (*procedure)(window, message, wParam, lParam);
}

bool PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!IsWindowHandle(window)) {
        return false;
    }
    Table().posted.push_back({window, message, wParam, lParam, nullptr});
    return true;
}

bool PostWindowText(WindowHandle window, uint32_t message, uintptr_t wParam,
                    const std::string& text) {
    auto copy = std::make_shared<const std::string>(text);
    // The address stays good after the std::move below, which hands over ownership of the string
    // without moving the string itself.
    intptr_t lParam = reinterpret_cast<intptr_t>(copy->c_str());
    if (!IsWindowHandle(window)) {
        return false;
    }
    Table().posted.push_back({window, message, wParam, lParam, std::move(copy)});
    return true;
}

bool SetWindowTimer(WindowHandle window, uintptr_t id, unsigned periodMs) {
    if (!IsWindowHandle(window)) {
        return false;
    }
    KillWindowTimer(window, id);
    // A period of 0 would leave the timer due at every look, and PumpWindowMessages would never
    // end.
    std::chrono::milliseconds period(std::max(periodMs, 1u));
    Table().timers.push_back({window, id, period, Clock::now() + period});
    return true;
}

void KillWindowTimer(WindowHandle window, uintptr_t id) {
    std::erase_if(Table().timers, [&](const Timer& t) { return t.window == window && t.id == id; });
}

bool PeekWindowMessage(WindowHandle window, WindowMessage* message) {
    if (ToolkitEvents* toolkit = Table().toolkit) {
        toolkit->dispatchPending();
    }
    // Timers are looked at only when no posted message matches, so ticks wait behind posted
    // messages.
    return TakePosted(window, message) || TakeDueTimer(window, message);
}

intptr_t DispatchWindowMessage(const WindowMessage& message) {
    return SendWindowMessage(message.window, message.message, message.wParam, message.lParam);
}

int PumpWindowMessages(WindowHandle window) {
    int delivered = 0;
    WindowMessage message;
    while (PeekWindowMessage(window, &message)) {
        DispatchWindowMessage(message);
        ++delivered;
    }
    return delivered;
}

void WaitWindowMessage(int timeoutMs) {
    WindowTable& table = Table();
    if (!table.posted.empty()) {
        return;
    }
    auto until = Clock::time_point::max();
    if (timeoutMs >= 0) {
        until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    }
    for (const Timer& timer : table.timers) {
        until = std::min(until, timer.due);
    }
    if (table.toolkit) {
        int waitMs = -1;
        if (until != Clock::time_point::max()) {
            // Rounding up turns 0.4 ms into 1, not 0, which would end the wait before the timer is
            // due. An overdue timer gives a negative count; it becomes 0, since a negative wait
            // means no limit.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
            waitMs = static_cast<int>(std::max<int64_t>(left.count(), 0));
        }
        table.toolkit->wait(waitMs);
    } else if (until != Clock::time_point::max()) {
        std::this_thread::sleep_until(until);
    }
}

void SetToolkitEvents(ToolkitEvents* toolkit) {
    Table().toolkit = toolkit;
}

}  // namespace platform
