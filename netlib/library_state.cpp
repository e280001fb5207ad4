/*
 * Holds the single LibraryState, built on the first call of Library(), and puts a
 * TransactionContext back to unconnected without closing its socket.
 */
#include "netlib/library_state.h"

#include "netlib/bounded_text.h"

namespace trovel {

LibraryState& Library() {
    static LibraryState state;
    return state;
}

void ResetContext(TransactionContext& context, const char* name) {
    CopyText(context.name, name);
    context.socket = -1;
    context.file = -1;
    context.fileName[0] = '\0';
    context.byteCount = 0;
    context.tls = nullptr;
}

}  // namespace trovel
