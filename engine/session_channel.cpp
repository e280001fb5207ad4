/*
 * Carries out a transfer on a borrowed session, with two callbacks steering it while the library's
 * fetch call runs. Tell notes when the library was last heard, passes its messages on and stops a
 * reply that grows too large; Hook stops the transfer on an abort or after too long a silence.
 * Both work on the members that transfer sets before the fetch, so a channel can run only one
 * transfer at a time.
 */
#include "engine/session_channel.h"

#include <cerrno>

namespace gtrx {
namespace {

// A location longer than a URL the library takes names nowhere it can go.
constexpr size_t kMaxFieldLength = 1024;

}  // namespace

void SessionChannel::transfer(const TransferRequest& request, TransferResult& result,
                              const Progress& progress) {
    result = {};
    session_ = sessions_.borrow(request.server);
    if (!session_) {
        result.end = Clock::now();
        return;
    }
    library_.TrovelSetSessionProgressCallback(session_, &Tell, this);
    library_.TrovelSetSessionBlockingHook(session_, &Hook, this);
    progress_ = &progress;
    maxBytes_ = request.maxBytes;
    // The idle limit counts from here until the first message comes.
    lastHeard_ = Clock::now();
    timedOut_ = false;
    TrovelRequest asked = request.asked();
    TrovelResponse response{};
    result.delivered =
        library_.TrovelSessionFetch(session_, &asked, &result.record, &response) == 1;
    result.end = Clock::now();
    // Read while the session is still borrowed: after giveBack another transfer may use it.
    result.reply = {response.httpStatus, field("location"), field("retry-after"), field("etag"),
                    field("last-modified")};
    result.timedOut = timedOut_;
    progress_ = nullptr;
    // Cleared after the transfer and not before it, or an abort asked between transfers would be
    // lost.
    aborting_ = false;
    library_.TrovelSetSessionProgressCallback(session_, nullptr, nullptr);
    library_.TrovelSetSessionBlockingHook(session_, nullptr, nullptr);
    sessions_.giveBack(session_);
    session_ = nullptr;
}

std::string SessionChannel::field(const char* name) const {
    char value[kMaxFieldLength];
    return library_.TrovelSessionHttpField(session_, name, value, sizeof value) == 1 ? value : "";
}

int SessionChannel::Hook(void* context) {
    auto& channel = *static_cast<SessionChannel*>(context);
    if (channel.idleLimit_.count() > 0 && Clock::now() - channel.lastHeard_ > channel.idleLimit_) {
        channel.timedOut_ = true;
    }
    if (channel.aborting_ || channel.timedOut_) {
        channel.library_.TrovelAbortSession(channel.session_);
    }
    return 0;
}

void SessionChannel::Tell(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto& channel = *static_cast<SessionChannel*>(context);
    channel.lastHeard_ = Clock::now();
    if (!channel.progress_) {
        return;
    }
    ProgressMessage told;
    // Taken before the text is copied below, since an allocation may change errno.
    told.systemError = errno;
    told.message = message;
    told.wParam = wParam;
    bool tooLarge = false;
    if (message == TROVEL_BYTE_COUNT_MESSAGE) {
        told.number = lParam;
        // With maxBytes_ at 1024, a count of 1024 goes on and 1025 stops the transfer, after the
        // message was passed on.
        tooLarge = channel.maxBytes_ != 0 && static_cast<uint32_t>(lParam) > channel.maxBytes_;
    } else {
        const char* text = reinterpret_cast<const char*>(lParam);
        told.text = text ? text : "";
        told.holdsText = true;
    }
    (*channel.progress_)(std::move(told));
    if (tooLarge) {
        channel.library_.TrovelAbortSession(channel.session_);
    }
}

}  // namespace gtrx
