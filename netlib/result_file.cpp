/*
 * Opens, fills and closes the file that a response is received into, with the descriptor and path
 * kept in the transaction context. OpenTargetFile comes first, then any number of StoreBytes
 * calls, then CloseTargetFile. A descriptor of -1 means that no file is open.
 */
#include "netlib/result_file.h"

#include <fcntl.h>

#include <string>

#include "netlib/errors.h"
#include "netlib/reporting.h"
#include "netlib/session.h"
#include "platform/temp_file.h"

namespace trovel {

bool OpenTargetFile(TransactionContext& context) {
    if (context.fileName[0] == '\0') {
        std::string path;
        context.file = platform::OpenNewTempFile("trb", &path);
        // The path must leave room for its terminator. One that does not fit could not be found
        // again through the context, so the new file is removed at once.
        if (context.file >= 0 && path.size() < sizeof context.fileName) {
            CopyText(context.fileName, path);
        } else if (context.file >= 0) {
            close(context.file);
            unlink(path.c_str());
            context.file = -1;
        }
    } else {
        context.file = open(context.fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (context.file < 0) {
        context.file = -1;
        return ReportError(*context.session, kErrTempFile);
    }
    Trace(TraceKind::kDetails, "File opened for writing: %s", context.fileName);
    return true;
}

bool CloseTargetFile(TransactionContext& context) {
    bool closed = close(context.file) == 0;
    context.file = -1;
    return closed;
}

bool StoreBytes(TransactionContext& context, const char* data, size_t count) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; a result
    // of 0 counts as failure.
    for (size_t written = 0; written < count;) {
        ssize_t result = write(context.file, data + written, count - written);
        if (result <= 0) {
            CloseTargetFile(context);
            return ReportError(*context.session, kErrTempFile);
        }
        written += static_cast<size_t>(result);
    }
    Trace(TraceKind::kDetails, "Writing %d bytes to %s.\n", static_cast<int>(count),
          context.fileName);
    return true;
}

}  // namespace trovel
