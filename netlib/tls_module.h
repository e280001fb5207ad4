// The interface between libtrovel32.so and its TLS module, libtrovel_tls.so,
// which holds all the code that uses OpenSSL: a run that never speaks https
// then maps neither libssl nor libcrypto. The library loads the module beside
// itself on its first https request or CA file (tls_layer.cpp) and keeps it
// for the rest of the process. The module calls nothing of the library's but
// what the table it is opened with lends it; both are built from one tree, so
// the tables need no version.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include "netlib/reporting.h"
#include "netlib/transaction_context.h"

namespace trovel {

// The module's file name, built beside libtrovel32.so.
inline constexpr char kTlsModuleName[] = "libtrovel_tls.so";
// Its one export, a TlsModuleEntry.
inline constexpr char kTlsModuleEntry[] = "TrovelTlsModule";

// What the library lends the module: the library's Trace and ReportError.
struct TlsHost {
    int (*trace)(TraceKind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
    int (*reportError)(Session& session, uint32_t id);
};

// The operations of tls_layer.h, as the module does them. Those that can
// fail return 1, or 0 with the error reported to the session, as the
// library's own operations do.
struct TlsModule {
    void (*start)();
    void (*stop)();
    int (*setTrustedCaFile)(Session& session, const char* path);
    int (*startSession)(TransactionContext& context, const char* serverName);
    ssize_t (*send)(TransactionContext& context, const void* data, size_t size);
    ssize_t (*receive)(TransactionContext& context, void* buffer, size_t size);
    ssize_t (*receiveWithoutWaiting)(TransactionContext& context, void* buffer, size_t size);
    void (*endSession)(TransactionContext& context);
    void (*forgetResumption)(TransactionContext& context);
};

// The module's operations, which trace through host (kept by the module)
// from then on. The module starts stopped (see TlsModule::start).
using TlsModuleEntry = const TlsModule* (*)(const TlsHost* host);

}  // namespace trovel
