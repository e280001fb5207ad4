/*
 * Sets up a session's six connection contexts and tears them down again, together with its large
 * buffers. The destructor and releaseBuffers share closeConnections, which leaves each context
 * ready for a later connection.
 */
#include "netlib/session.h"

#include <new>

#include "netlib/bounded_text.h"
#include "netlib/tls_layer.h"
#include "platform/socket.h"

namespace trovel {

// Overwrites the socket, file and TLS fields without closing anything, so whatever they hold must
// be released first. The session pointer is left alone and survives a reset.
void ResetContext(TransactionContext& context, const char* name) {
    CopyText(context.name, name);
    context.socket = -1;
    context.file = -1;
    context.fileName[0] = '\0';
    context.byteCount = 0;
    context.tls = nullptr;
}

Session::Session() {
    ResetContext(contexts.http, "HTTP");
    ResetContext(contexts.gopher, "Gopher");
    ResetContext(contexts.nntp, "nntp");
    ResetContext(contexts.control, "smtp");
    ResetContext(contexts.listen, "LISTEN");
    ResetContext(contexts.data, "DTP");
    for (TransactionContext* context : {&contexts.http, &contexts.gopher, &contexts.nntp,
                                        &contexts.control, &contexts.listen, &contexts.data}) {
        context->session = this;
    }
}

Session::~Session() {
    closeConnections();
}

bool Session::allocateBuffers() {
    // A repeated call keeps the existing buffers. Their contents start out undefined.
    if (!buffers) {
        buffers.reset(new (std::nothrow) SessionBuffers);
    }
    return buffers != nullptr;
}

void Session::releaseBuffers() {
    closeConnections();
    buffers.reset();
}

void Session::closeConnections() {
    for (TransactionContext* context : {&contexts.http, &contexts.gopher, &contexts.nntp,
                                        &contexts.control, &contexts.listen, &contexts.data}) {
        // TLS is ended while its socket is still open.
        EndTls(*context);
        ForgetTlsResumption(*context);
        if (context->socket != -1) {
            platform::CloseSocket(context->socket);
            context->socket = -1;
        }
    }
    keptHttpPeer.clear();
}

}  // namespace trovel
