// Opening a module of our own that exports one entry function: the code
// that only some runs need (windows, TLS) lives in one, so that the other
// runs do not map it and the libraries it pulls in.
#pragma once

#include <string>

namespace platform {

// An open module and its entry function. The module stays loaded until its
// handle is passed to dlclose, which most callers never do.
struct ModuleEntry {
    void* handle = nullptr;
    void* entry = nullptr;
};

// Opens the module at path and finds its function entryName. On failure,
// both members are null and *problem says why; a module that lacks the
// function is closed again.
ModuleEntry OpenModuleEntry(const std::string& path, const char* entryName, std::string* problem);

}  // namespace platform
