// Receiving a response into the caller's result file, or into a temporary
// file of the library's own when the caller named none.
#pragma once

#include <unistd.h>

#include "netlib/bounded_text.h"
#include "netlib/transaction_context.h"
#include "netlib/trovel32.h"

namespace trovel {

// Opens context.fileName for writing, making a new "trb" temporary file (its
// path stored there) when it is empty. False with error 20.
bool OpenTargetFile(TransactionContext& context);

// Writes count bytes of data to context's open file. False with error 20,
// the file then closed.
bool StoreBytes(TransactionContext& context, const char* data, size_t count);

// Closes context's file; false when that fails (nothing reported).
bool CloseTargetFile(TransactionContext& context);

// Runs receive, which writes to context.fileName, with record.resultFile as
// that file (empty: the socket layer makes a temporary file). When receive
// returns true the file's path goes into record.resultFile; when it returns
// false a temporary file made for it is removed again and resultFile stays
// as the caller gave it.
template <typename Receive>
bool ReceiveIntoResultFile(TransactionContext& context, FetchRecord& record, Receive receive) {
    CopyText(context.fileName, FieldText(record.resultFile));
    bool ownFile = record.resultFile[0] == '\0';
    if (!receive()) {
        if (ownFile && context.fileName[0] != '\0') {
            unlink(context.fileName);
        }
        return false;
    }
    CopyText(record.resultFile, context.fileName);
    return true;
}

}  // namespace trovel
