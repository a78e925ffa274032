#pragma once

#include <string>

namespace dorvane {

// A part of the program built as a module of its own (a shared object in the program's private
// library folder), loaded the first time it is wanted. Parts that need large libraries (the
// desktop store's, the network's) are modules so that runs which do not use them never load
// those libraries. A module stays loaded to the end of the run: the libraries it brings start
// threads and register types that cannot be unloaded.
struct SharedModule {
    void* handle = nullptr;  // null when it could not be loaded
    std::string error;       // why not
};

// The module `fileName`, found along the program's run path (the build folder, or the private
// library folder of an installed tree), loaded once.
const SharedModule& sharedModule(const std::string& fileName);

// The entry point `name` of the loaded `module`, or null with the reason in `error`.
void* moduleEntry(const SharedModule& module, const char* name, std::string& error);

// The table of functions a module offers through its entry point `entry` (a function returning
// a pointer to its table), or null with the reason in `error`.
template <class Table>
const Table* moduleFunctions(const std::string& fileName, const char* entry, std::string& error) {
    using Entry = const Table*();
    auto* function = reinterpret_cast<Entry*>(moduleEntry(sharedModule(fileName), entry, error));
    return function ? function() : nullptr;
}

}  // namespace dorvane
