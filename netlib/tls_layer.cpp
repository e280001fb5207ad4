#include "netlib/tls_layer.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

#include "netlib/errors.h"
#include "netlib/reporting.h"
#include "netlib/session.h"
#include "netlib/tls_module.h"
#include "platform/loadable_module.h"

namespace trovel {
namespace {

// Sessions on several threads may load the module at once.
struct TlsLoader {
    std::mutex lock;
    bool started = false;                            // under lock
    std::atomic<const TlsModule*> module = nullptr;  // once loaded, for the life of the process
};
TlsLoader loader;

const TlsHost kHost = {Trace, ReportError};

// The path of the module beside the object holding this code: libtrovel32.so,
// or a program that links the library's code itself. The bare name, for the
// default search path, when that object's path is not known.
std::string ModulePath() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) && info.dli_fname) {
        std::string object = info.dli_fname;
        size_t slash = object.rfind('/');
        if (slash != std::string::npos) {
            return object.substr(0, slash + 1) + kTlsModuleName;
        }
    }
    return kTlsModuleName;
}

// The module, loaded on first use; null, with a trace saying why, when it
// cannot be loaded.
const TlsModule* Module() {
    std::lock_guard<std::mutex> hold(loader.lock);
    if (loader.module) {
        return loader.module;
    }
    std::string problem;
    platform::ModuleEntry module =
        platform::OpenModuleEntry(ModulePath(), kTlsModuleEntry, &problem);
    if (!module.entry) {
        Trace(TraceKind::kAlways, "TLS module not loaded: %s", problem.c_str());
        return nullptr;
    }
    const TlsModule* loaded = reinterpret_cast<TlsModuleEntry>(module.entry)(&kHost);
    if (loader.started) {
        loaded->start();
    }
    loader.module = loaded;
    return loaded;
}

}  // namespace

void StartTls() {
    std::lock_guard<std::mutex> hold(loader.lock);
    loader.started = true;
    if (const TlsModule* module = loader.module) {
        module->start();
    }
}

void StopTls() {
    std::lock_guard<std::mutex> hold(loader.lock);
    loader.started = false;
    if (const TlsModule* module = loader.module) {
        module->stop();
    }
}

int SetTrustedCaFile(Session& session, std::string_view path) {
    const TlsModule* module = Module();
    if (!module) {
        return ReportError(session, kErrTlsHandshake);
    }
    std::string file(path.substr(0, path.find('\0')));
    return module->setTrustedCaFile(session, file.c_str());
}

int T_StartTls(TransactionContext& context, const char* serverName) {
    const TlsModule* module = Module();
    if (!module) {
        return ReportError(*context.session, kErrTlsHandshake);
    }
    return module->startSession(context, serverName);
}

// Only the module makes sessions, so a context with one implies the module.
ssize_t TlsSend(TransactionContext& context, const void* data, size_t size) {
    return context.tls ? loader.module.load()->send(context, data, size) : -1;
}

ssize_t TlsRecv(TransactionContext& context, void* buffer, size_t size) {
    return context.tls ? loader.module.load()->receive(context, buffer, size) : -1;
}

ssize_t TlsRecvWithoutWaiting(TransactionContext& context, void* buffer, size_t size) {
    return context.tls ? loader.module.load()->receiveWithoutWaiting(context, buffer, size) : -1;
}

void EndTls(TransactionContext& context) {
    if (context.tls) {
        loader.module.load()->endSession(context);
    }
}

// Only the module makes what resumes a session.
void ForgetTlsResumption(TransactionContext& context) {
    if (context.tlsResumption) {
        loader.module.load()->forgetResumption(context);
    }
}

}  // namespace trovel
