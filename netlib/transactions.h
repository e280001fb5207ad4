// Running the library's transactions one at a time: the entry checks, the
// dispatch by internal type, the connections kept between transactions, and
// Abort.
#pragma once

#include "netlib/trovel32.h"

namespace trovel {

// Entry checks of every transaction: 0 with error 35 before StartupTrovel,
// 0 with error 16 while a transaction runs, else 1.
int CheckTransactionEntry();

// Closes the FTP or news connection kept from the previous transaction when
// newType no longer uses it, and remembers newType as the previous type.
void CloseKeptConnections(int32_t newType);

// Runs the GoGetThisURL transaction for record.internalType. 0 without an
// error id for a type no client handles.
int RunTransaction(FetchRecord& record);

// Cancels the transaction in progress by closing its connections; 1 when
// there was one to cancel.
int AbortTransaction();

// Closes every connection of the contexts, quietly; used at shutdown.
void CloseAllContexts();

}  // namespace trovel
