#include "platform/SharedModule.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

namespace dorvane {
namespace {

// The folders the program's own libraries are searched in, in order: its run path (with $ORIGIN
// resolved), LD_LIBRARY_PATH, then the system's folders.
std::vector<std::string> programSearchPath() {
    std::vector<std::string> folders;
    void* program = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    if (!program) return folders;
    Dl_serinfo size{};
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size > 0) {
        std::vector<char> buffer(size.dls_size);
        auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
        *info = size;
        if (dlinfo(program, RTLD_DI_SERINFOSIZE, info) == 0 &&
            dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
            for (unsigned i = 0; i < info->dls_cnt; ++i)
                folders.emplace_back(info->dls_serpath[i].dls_name);
        }
    }
    dlclose(program);
    return folders;
}

// The module opened by its full path from the first folder of the program's search path that
// holds it. dlopen of a bare file name would search the run path of the object that calls it,
// which is not the program when a sanitizer wraps dlopen.
SharedModule open(const std::string& fileName) {
    SharedModule module;
    for (const std::string& folder : programSearchPath()) {
        std::string path = folder;
        path.append("/").append(fileName);
        if (::access(path.c_str(), F_OK) != 0) continue;
        module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module.handle) {
            const char* error = dlerror();
            module.error = error ? error : path + " cannot be loaded";
        }
        return module;
    }
    // Each module comes with the package of its name, the window's part of one with the package
    // of the module it belongs to (packaging/Packaging.cmake).
    std::string package = fileName.substr(0, fileName.rfind(".so"));
    if (const std::string window = "-window"; package.ends_with(window))
        package.resize(package.size() - window.size());
    module.error =
        fileName + " is not installed beside the program (install the package " + package + ")";
    return module;
}

}  // namespace

const SharedModule& sharedModule(const std::string& fileName) {
    static std::mutex mutex;
    static std::map<std::string, SharedModule> loaded;
    std::lock_guard guard(mutex);
    auto place = loaded.find(fileName);
    if (place == loaded.end()) place = loaded.emplace(fileName, open(fileName)).first;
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
