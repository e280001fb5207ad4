#include "platform/fltk_module.h"

#include <dlfcn.h>

namespace platform {

bool LoadFltkBackend(const std::string& directory, std::string* problem) {
    std::string path = directory + kFltkModuleName;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        *problem = dlerror();
        return false;
    }
    auto install = reinterpret_cast<bool (*)()>(dlsym(module, "GtrxInstallFltkBackend"));
    if (!install) {
        *problem = dlerror();
        dlclose(module);
        return false;
    }
    if (!install()) {
        dlclose(module);
        return false;
    }
    return true;
}

}  // namespace platform
