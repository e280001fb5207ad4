// TLS for https. The OpenSSL work happens in the TLS module
// (tls_module.h), loaded on the first https request or CA file; a library
// that cannot load it fails those with error 37 and traces why. The
// module's one client context lives from the first T_StartTls after StartTls
// (StartupTrovel) to StopTls (ShutdownTrovel); a connection's session lives
// from T_StartTls to T_Close, which frees it with EndTls.
//
// Every wait for the peer is a wait of the platform layer, which runs the
// blocking hook, so that T_Close from inside the hook (Abort) ends a
// handshake or a transfer at once.
#pragma once

#include <stddef.h>
#include <sys/types.h>

#include <string_view>

#include "netlib/transaction_context.h"

namespace trovel {

// Lets T_StartTls load the module and make the client context when first
// called: TLS 1.2 or later, peers verified against the system's CA store and
// the CA file (SetTrustedCaFile). The library starts also when that will fail
// or find no CA store: https requests then fail with their own error.
void StartTls();

// Frees the client context; a session still open keeps it until it ends.
void StopTls();

// Trusts the PEM certificates in the file at path besides the system's CA
// store, from now on (empty path: no file). Works in any state of the
// library. 0 with error 44 when the file holds no certificate that can be
// read, or 37 when the module is missing, reported to session; the file
// trusted before then stays.
int SetTrustedCaFile(Session& session, std::string_view path);

// Makes context's connected socket a TLS session to serverName (a host name,
// sent as SNI, or a dotted IPv4 address), whose certificate must verify and
// name it. A session that the context had with the same server before is
// resumed when the server agrees, which spares the full handshake. 0 with error 37 (handshake
// failed or cancelled, or no module), 38 to 42 (the certificate did not verify) or 43 (nothing to
// verify it against); the session, if one was made, stays for T_Close to free.
int T_StartTls(TransactionContext& context, const char* serverName);

// Sends all size bytes over context's session; the bytes sent, or -1.
ssize_t TlsSend(TransactionContext& context, const void* data, size_t size);

// Receives up to size bytes from context's session once data is there; 0
// when the peer ended the session or closed the connection, -1 on an error
// or a cancel.
ssize_t TlsRecv(TransactionContext& context, void* buffer, size_t size);

// The same without waiting: -1 with errno EAGAIN when the session has nothing
// to hand over yet.
ssize_t TlsRecvWithoutWaiting(TransactionContext& context, void* buffer, size_t size);

// Frees context's session, if it has one, without waiting for the peer; a
// session that completed its handshake stays resumable.
void EndTls(TransactionContext& context);

// Forgets what resumes the context's last TLS session.
void ForgetTlsResumption(TransactionContext& context);

}  // namespace trovel
