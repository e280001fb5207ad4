// Running a session's transactions one at a time: the entry checks, the
// dispatch by internal type, the connections kept between transactions, and
// Abort.
#pragma once

#include <string_view>

#include "netlib/trovel32.h"
#include "platform/blocking_hook.h"

namespace trovel {

class Session;

// Entry checks of every transaction: 0 with error 35 before StartupTrovel
// (or when the session has no buffers), 0 with error 16 while a transaction
// runs on session, else 1.
int CheckTransactionEntry(Session& session);

// Closes the FTP or news connection kept from the previous transaction when
// newType no longer uses it, and remembers newType as the previous type.
void CloseKeptConnections(Session& session, int32_t newType);

// Makes the code of its lifetime session's transaction of type, on the
// calling thread: Abort finds it, and its waits run the session's blocking
// hook and fail at the deadline of the session's request options.
// Transactions nest only through redirections.
class TransactionScope {
  public:
    TransactionScope(Session& session, int32_t type);
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

  private:
    Session& session_;
    platform::BlockingScope waits_;
};

// The GoGetThisURL transaction on session: parses url into record, closes
// connections that its type does not use and runs its client. 0 on failure,
// with the session's last error set except for a scheme no client handles.
int FetchUrl(Session& session, std::string_view url, FetchRecord& record);

// Cancels the transaction in progress on session; 1 when there was one. On
// the session's own thread (from inside its blocking hook or its progress
// window) it closes the transaction's connections at once, so that the
// interrupted call fails; from another thread it asks for that, and the
// session's next wait does it.
int AbortTransaction(Session& session);

}  // namespace trovel
