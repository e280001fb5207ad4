/*
 * Opens the backend's module, calls its entry point as a bool function without arguments, and
 * closes the module again if that call returns false.
 */
#include "platform/fltk_module.h"

#include <dlfcn.h>

#include "platform/loadable_module.h"

namespace platform {

bool LoadFltkBackend(const std::string& directory, std::string* problem) {
    ModuleEntry module =
        OpenModuleEntry(directory + kFltkModuleName, "GtrxInstallFltkBackend", problem);
    if (!module.entry) {
        return false;
    }
    if (!reinterpret_cast<bool (*)()>(module.entry)()) {
        dlclose(module.handle);
        return false;
    }
    return true;
}

}  // namespace platform
