// libtrovel_tls.so: the library's TLS on OpenSSL (netlib/tls_module.h).
//
// Sockets stay non-blocking under OpenSSL: every wait for the peer is a wait
// of the platform layer, which runs the blocking hook, so that T_Close from
// inside the hook (Abort) ends a handshake or a transfer at once.
#include <arpa/inet.h>
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "netlib/errors.h"
#include "netlib/tls_module.h"
#include "platform/socket.h"

namespace trovel {
namespace {

// Shared by the sessions of every thread: used under lock. A connection's
// SSL holds its own reference to the client context it was made from.
struct TlsState {
    std::mutex lock;
    bool started = false;
    // The client context is made at the first handshake: loading the
    // system's CA store costs a run that never speaks TLS megabytes of memory.
    bool contextMade = false;
    SSL_CTX* clientContext = nullptr;
    // Whether the context has certificates to verify peers against.
    bool trustAnchors = false;
    std::string caFile;
    // What the library lends, from the module's opening on.
    const TlsHost* host = nullptr;
};
TlsState tls;

// --- The socket under a session ---------------------------------------------

// OpenSSL's own socket BIO writes with write(), which raises SIGPIPE when the
// peer has gone; this one sends without it and never waits.
int SocketOf(BIO* bio) {
    return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
}

bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

int SocketBioWrite(BIO* bio, const char* data, int size) {
    BIO_clear_retry_flags(bio);
    ssize_t count = send(SocketOf(bio), data, static_cast<size_t>(size), MSG_NOSIGNAL);
    if (count < 0 && WouldBlock(errno)) {
        BIO_set_retry_write(bio);
    }
    return static_cast<int>(count);
}

int SocketBioRead(BIO* bio, char* buffer, int size) {
    BIO_clear_retry_flags(bio);
    ssize_t count = recv(SocketOf(bio), buffer, static_cast<size_t>(size), 0);
    if (count < 0 && WouldBlock(errno)) {
        BIO_set_retry_read(bio);
    }
    return static_cast<int>(count);
}

long SocketBioControl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int SocketBioCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* SocketBioMethod() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* made =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "trovel socket");
        if (made) {
            BIO_meth_set_write(made, SocketBioWrite);
            BIO_meth_set_read(made, SocketBioRead);
            BIO_meth_set_ctrl(made, SocketBioControl);
            BIO_meth_set_create(made, SocketBioCreate);
        }
        return made;
    }();
    return method;
}

// Waits, running the blocking hook, until the socket is ready for what the
// session asked (sslError is SSL_ERROR_WANT_READ or _WANT_WRITE). False when
// the wait failed or was cancelled; after a cancel T_Close has freed the
// session, so the caller must not touch it again.
bool WaitForPeer(const TransactionContext& context, int sslError) {
    if (context.socket == -1) {
        return false;
    }
    platform::WaitResult result = sslError == SSL_ERROR_WANT_WRITE
                                      ? platform::WaitWritable(context.socket, -1)
                                      : platform::WaitReadable(context.socket, -1);
    return result == platform::WaitResult::kReady;
}

bool IsWant(int sslError) {
    return sslError == SSL_ERROR_WANT_READ || sslError == SSL_ERROR_WANT_WRITE;
}

// One read of the session: the bytes read, 0 when the peer ended the session,
// or -1 with the session's error in *sslError (0 when there is no session).
ssize_t ReadSession(TransactionContext& context, void* buffer, size_t size, int* sslError) {
    *sslError = 0;
    if (!context.tls) {
        return -1;
    }
    ERR_clear_error();
    int count = SSL_read(context.tls, buffer, static_cast<int>(std::min<size_t>(size, INT_MAX)));
    if (count > 0) {
        return count;
    }
    *sslError = SSL_get_error(context.tls, count);
    return *sslError == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}

// --- Trust -------------------------------------------------------------------

// Whether one of the system's certificate directories holds anything. Their
// certificates are read when a peer needs them, not when the context is made.
bool CertificateDirectoryHasEntries() {
    const char* fromEnvironment = getenv(X509_get_default_cert_dir_env());
    std::string directories = fromEnvironment ? fromEnvironment : X509_get_default_cert_dir();
    size_t start = 0;
    while (start <= directories.size()) {
        size_t end = std::min(directories.find(':', start), directories.size());
        std::string path = directories.substr(start, end - start);
        if (DIR* directory = path.empty() ? nullptr : opendir(path.c_str())) {
            bool found = false;
            while (const dirent* entry = readdir(directory)) {
                if (entry->d_name[0] != '.') {
                    found = true;
                    break;
                }
            }
            closedir(directory);
            if (found) {
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

bool HasTrustAnchors(SSL_CTX* context) {
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    return sk_X509_OBJECT_num(X509_STORE_get0_objects(store)) > 0 ||
           CertificateDirectoryHasEntries();
}

// A client context trusting the system's CA store and caFile (when not
// empty); null when it cannot be made or caFile holds no certificate.
SSL_CTX* MakeClientContext(const std::string& caFile) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context) {
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    // Many servers close without the closing alert; a body cut short is
    // caught by its announced length, as over plain http.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_read_ahead(context, 1);
    SSL_CTX_set_default_read_buffer_len(context, 64 * 1024);
    SSL_CTX_set_default_verify_paths(context);
    bool loaded =
        caFile.empty() || SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr) == 1;
    ERR_clear_error();
    if (!loaded) {
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

void UseClientContext(SSL_CTX* context) {
    // Sessions still open hold their own reference to the old one.
    SSL_CTX_free(tls.clientContext);
    tls.clientContext = context;
    tls.trustAnchors = context && HasTrustAnchors(context);
}

// --- Handshake ---------------------------------------------------------------

bool IsDottedAddress(const char* host) {
    in_addr address;
    return inet_pton(AF_INET, host, &address) == 1;
}

// A session on socket that asks for serverName's certificate.
SSL* NewSession(int socket, const char* serverName) {
    SSL* session = SSL_new(tls.clientContext);
    BIO* bio = SocketBioMethod() ? BIO_new(SocketBioMethod()) : nullptr;
    if (!session || !bio) {
        SSL_free(session);
        BIO_free(bio);
        return nullptr;
    }
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(socket)));
    SSL_set_bio(session, bio, bio);
    bool named = IsDottedAddress(serverName)
                     ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session), serverName) == 1
                     : SSL_set_tlsext_host_name(session, serverName) == 1 &&
                           SSL_set1_host(session, serverName) == 1;
    if (!named) {
        SSL_free(session);
        return nullptr;
    }
    SSL_set_hostflags(session, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    return session;
}

// The error id that says why the handshake of session failed.
ErrorId HandshakeFailure(SSL* session) {
    long verification = SSL_get_verify_result(session);
    if (verification == X509_V_OK) {
        char reason[256];
        ERR_error_string_n(ERR_peek_last_error(), reason, sizeof reason);
        tls.host->trace(TraceKind::kSocket, "TLS handshake failed: %s", reason);
        return kErrTlsHandshake;
    }
    tls.host->trace(TraceKind::kSocket, "Certificate verification failed: %s",
                    X509_verify_cert_error_string(verification));
    switch (verification) {
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
            return kErrCertUnknownCa;
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return kErrCertWrongName;
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return kErrCertExpired;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
            return kErrCertSelfSigned;
        default:
            return kErrCertNotVerified;
    }
}

void MakeContextOnce() {
    if (tls.contextMade) {
        return;
    }
    tls.contextMade = true;
    OPENSSL_init_ssl(0, nullptr);
    SSL_CTX* context = MakeClientContext(tls.caFile);
    if (!context && !tls.caFile.empty()) {
        // The file was readable when it was set; without it the sites it
        // vouches for fail as unknown CAs.
        tls.host->trace(TraceKind::kDetails, "CA file not loaded: %s", tls.caFile.c_str());
        context = MakeClientContext("");
    }
    UseClientContext(context);
}

void Start() {
    std::lock_guard<std::mutex> hold(tls.lock);
    tls.started = true;
}

void Stop() {
    std::lock_guard<std::mutex> hold(tls.lock);
    UseClientContext(nullptr);
    tls.started = false;
    tls.contextMade = false;
}

int SetTrustedCaFile(Session& session, const char* path) {
    std::string file(path);
    if (file.size() >= PATH_MAX) {
        return tls.host->reportError(session, kErrCaFile);
    }
    SSL_CTX* context = MakeClientContext(file);
    if (!context && !file.empty()) {
        return tls.host->reportError(session, kErrCaFile);
    }
    std::lock_guard<std::mutex> hold(tls.lock);
    tls.caFile = file;
    if (tls.started) {
        UseClientContext(context);
        tls.contextMade = true;
    } else {
        SSL_CTX_free(context);
    }
    return 1;
}

// A session on socket from the client context, made first when needed;
// null with the error reported to owner.
SSL* SessionFromClientContext(Session& owner, int socket, const char* serverName) {
    uint32_t failure = kErrTlsHandshake;
    {
        std::lock_guard<std::mutex> hold(tls.lock);
        if (tls.started) {
            MakeContextOnce();
        }
        if (tls.clientContext && !tls.trustAnchors) {
            failure = kErrNoCaStore;
        } else if (tls.clientContext) {
            if (SSL* session = NewSession(socket, serverName)) {
                return session;
            }
        }
    }
    // Reported without the lock: the report reaches the caller's window.
    tls.host->reportError(owner, failure);
    return nullptr;
}

// Offers the session the context had with serverName before for resumption;
// one with another server is forgotten.
void OfferResumption(TransactionContext& context, SSL* session, const char* serverName) {
    if (context.tlsResumption && strcmp(context.tlsServer, serverName) != 0) {
        SSL_SESSION_free(context.tlsResumption);
        context.tlsResumption = nullptr;
    }
    snprintf(context.tlsServer, sizeof context.tlsServer, "%s", serverName);
    if (context.tlsResumption) {
        SSL_set_session(session, context.tlsResumption);
    }
}

int StartSession(TransactionContext& context, const char* serverName) {
    Session& owner = *context.session;
    if (context.socket == -1) {
        return tls.host->reportError(owner, kErrTlsHandshake);
    }
    SSL* session = SessionFromClientContext(owner, context.socket, serverName);
    if (!session) {
        return 0;
    }
    OfferResumption(context, session, serverName);
    tls.host->trace(TraceKind::kSocket, "TLS handshake with %s on socket %d", serverName,
                    context.socket);
    context.tls = session;
    for (;;) {
        ERR_clear_error();
        int result = SSL_connect(session);
        if (result == 1) {
            tls.host->trace(TraceKind::kSocket, "TLS session: %s, %s%s", SSL_get_version(session),
                            SSL_get_cipher_name(session),
                            SSL_session_reused(session) ? ", resumed" : "");
            return 1;
        }
        int error = SSL_get_error(session, result);
        if (!IsWant(error)) {
            return tls.host->reportError(owner, HandshakeFailure(session));
        }
        if (!WaitForPeer(context, error)) {
            return tls.host->reportError(owner, kErrTlsHandshake);
        }
    }
}

ssize_t Send(TransactionContext& context, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    size_t sent = 0;
    while (sent < size && context.tls) {
        ERR_clear_error();
        int piece = static_cast<int>(std::min<size_t>(size - sent, INT_MAX));
        int count = SSL_write(context.tls, bytes + sent, piece);
        if (count > 0) {
            sent += static_cast<size_t>(count);
            continue;
        }
        int error = SSL_get_error(context.tls, count);
        if (!IsWant(error) || !WaitForPeer(context, error)) {
            break;
        }
    }
    return sent > 0 || size == 0 ? static_cast<ssize_t>(sent) : -1;
}

ssize_t Receive(TransactionContext& context, void* buffer, size_t size) {
    for (;;) {
        int sslError = 0;
        ssize_t count = ReadSession(context, buffer, size, &sslError);
        if (count >= 0 || !IsWant(sslError) || !WaitForPeer(context, sslError)) {
            return count;
        }
    }
}

ssize_t ReceiveWithoutWaiting(TransactionContext& context, void* buffer, size_t size) {
    int sslError = 0;
    ssize_t count = ReadSession(context, buffer, size, &sslError);
    if (count < 0) {
        errno = IsWant(sslError) ? EAGAIN : EIO;
    }
    return count;
}

void EndSession(TransactionContext& context) {
    SSL* session = context.tls;
    if (SSL_is_init_finished(session)) {
        SSL_SESSION* resumption = SSL_get1_session(session);
        if (resumption && SSL_SESSION_is_resumable(resumption)) {
            SSL_SESSION_free(context.tlsResumption);
            context.tlsResumption = resumption;
        } else {
            SSL_SESSION_free(resumption);
        }
        // Freed without the closing alert, the session would count as broken
        // and could not be resumed.
        SSL_set_shutdown(session, SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
    }
    SSL_free(session);
    context.tls = nullptr;
}

void ForgetResumption(TransactionContext& context) {
    SSL_SESSION_free(context.tlsResumption);
    context.tlsResumption = nullptr;
}

constexpr TlsModule kModule = {Start,
                               Stop,
                               SetTrustedCaFile,
                               StartSession,
                               Send,
                               Receive,
                               ReceiveWithoutWaiting,
                               EndSession,
                               ForgetResumption};

}  // namespace
}  // namespace trovel

extern "C" __attribute__((visibility("default"))) const trovel::TlsModule* TrovelTlsModule(
    const trovel::TlsHost* host) {
    trovel::tls.host = host;
    return &trovel::kModule;
}
