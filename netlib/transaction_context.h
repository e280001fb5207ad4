// The state of one protocol connection: its socket, the file its data goes
// to and the bytes moved so far.
#pragma once

#include <netinet/in.h>
#include <stdint.h>

typedef struct ssl_st SSL;
typedef struct ssl_session_st SSL_SESSION;

namespace trovel {

class Session;

struct TransactionContext {
    char name[12];  // protocol name for trace lines
    int socket;     // -1 when not connected
    int file;       // descriptor of the file being written or read; -1 when none
    // Path of the result file; empty asks for a new temporary file. As wide
    // as FetchRecord::resultFile, so that any path a caller gives fits.
    char fileName[256];
    uint32_t byteCount;  // bytes received or sent by the current operation
    sockaddr_in address;
    SSL* tls;          // the TLS session over socket (tls_layer.h), or null
    Session* session;  // the session that owns the context
    // The server of the last TLS session on the context, and what resumes
    // that session on the next connection to it (tls_layer.h); they outlive
    // the connections.
    char tlsServer[64] = {};
    SSL_SESSION* tlsResumption = nullptr;
};

// Prepares context for a new transaction of protocol name; it stays with its
// session.
void ResetContext(TransactionContext& context, const char* name);

}  // namespace trovel
