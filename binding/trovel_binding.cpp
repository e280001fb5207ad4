/*
 * Loads the network library at run time and fills a table of function pointers from it. Binding
 * first drops any earlier binding, then takes the first candidate that loads and looks up each
 * entry point, so callers get either the complete table or a cleared one. The pointers lead into
 * the loaded library, so they must not be called after unbinding or destruction.
 */
#include "binding/trovel_binding.h"

#include <dlfcn.h>

#include "platform/program_files.h"

namespace gtrx {
namespace {

constexpr char kLibraryName[] = "libtrovel32.so";

template <typename Function>
bool Lookup(void* library, const char* name, Function* function, std::string* problem) {
    *function = reinterpret_cast<Function>(dlsym(library, name));
    if (!*function) {
        *problem = name;
    }
    return *function != nullptr;
}

}  // namespace

TrovelBinding::~TrovelBinding() {
    unbind();
}

std::vector<std::string> TrovelBinding::DefaultCandidates() {
    std::vector<std::string> candidates;
    if (std::string directory = ProgramDirectory(); !directory.empty()) {
        // Joined without a separator, so the directory must end in a slash.
        candidates.push_back(directory + kLibraryName);
    }
    // A name without a slash makes dlopen use the loader's own search path.
    candidates.push_back(kLibraryName);
    return candidates;
}

TrovelBinding::Result TrovelBinding::bind(const std::vector<std::string>& candidates) {
    unbind();
    for (const std::string& candidate : candidates) {
        // RTLD_NOW makes unresolved symbols fail here, while another candidate can still be tried,
        // rather than at a later call.
        library_ = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library_) {
            break;
        }
        problem_ = dlerror();
    }
    if (!library_) {
        return Result::kLibraryMissing;
    }
    NetLibraryEntryPoints& e = entryPoints_;
    // The chain stops at the first failed lookup, so problem_ holds that name.
    if (!Lookup(library_, "StartupTrovel", &e.StartupTrovel, &problem_) ||
        !Lookup(library_, "ShutdownTrovel", &e.ShutdownTrovel, &problem_) ||
        !Lookup(library_, "SetUserAgent", &e.SetUserAgent, &problem_) ||
        !Lookup(library_, "SetCAFile", &e.SetCAFile, &problem_) ||
        !Lookup(library_, "TrovelOpenSession", &e.TrovelOpenSession, &problem_) ||
        !Lookup(library_, "TrovelCloseSession", &e.TrovelCloseSession, &problem_) ||
        !Lookup(library_, "TrovelSessionFetch", &e.TrovelSessionFetch, &problem_) ||
        !Lookup(library_, "TrovelAbortSession", &e.TrovelAbortSession, &problem_) ||
        !Lookup(library_, "TrovelSessionHttpField", &e.TrovelSessionHttpField, &problem_) ||
        !Lookup(library_, "TrovelSetSessionProgressWindow", &e.TrovelSetSessionProgressWindow,
                &problem_) ||
        !Lookup(library_, "TrovelSetSessionBlockingHook", &e.TrovelSetSessionBlockingHook,
                &problem_) ||
        !Lookup(library_, "TrovelSetSessionProgressCallback", &e.TrovelSetSessionProgressCallback,
                &problem_)) {
        // Copied first because unbind() clears problem_.
        std::string missing = problem_;
        unbind();
        problem_ = missing;
        return Result::kEntryPointMissing;
    }
    // An earlier candidate may have left its load error here.
    problem_.clear();
    return Result::kBound;
}

void TrovelBinding::unbind() {
    if (library_) {
        dlclose(library_);
        library_ = nullptr;
    }
    entryPoints_ = {};
    problem_.clear();
}

}  // namespace gtrx
