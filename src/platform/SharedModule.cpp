#include "platform/SharedModule.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace dorvane {

const SharedModule& sharedModule(const std::string& fileName) {
    static std::mutex mutex;
    static std::map<std::string, SharedModule> loaded;
    std::lock_guard guard(mutex);
    auto [place, added] = loaded.try_emplace(fileName);
    if (added) {
        place->second.handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!place->second.handle) {
            const char* error = dlerror();
            place->second.error = error ? error : fileName + " cannot be loaded";
        }
    }
    return place->second;
}

void* moduleEntry(const SharedModule& module, const char* name, std::string& error) {
    if (!module.handle) {
        error = module.error;
        return nullptr;
    }
    void* entry = dlsym(module.handle, name);
    if (!entry) error = std::string("the module has no entry point ") + name;
    return entry;
}

}  // namespace dorvane
