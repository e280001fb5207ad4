/*
 * Loads a shared object with all its undefined functions resolved up front, so a missing one fails
 * here rather than at its first call.
 */
#include "platform/loadable_module.h"

#include <dlfcn.h>

namespace platform {

ModuleEntry OpenModuleEntry(const std::string& path, const char* entryName, std::string* problem) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *problem = dlerror();
        return {};
    }
    void* entry = dlsym(handle, entryName);
    if (!entry) {
        *problem = dlerror();
        dlclose(handle);
        return {};
    }
    return {handle, entry};
}

}  // namespace platform
