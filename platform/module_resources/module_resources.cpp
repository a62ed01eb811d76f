/*
 * Keeps one process-wide table from module, type and name to a view of the resource bytes.
 * Registration and lookup both fold type and name to upper case before building the key, and both
 * hold the same lock. Only views are stored, so the bytes must outlive their use.
 */
#include "platform/module_resources/module_resources.h"

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace Platform {

namespace {

// Folds ASCII letters only, whatever the locale; other bytes pass unchanged.
std::string UpperCase(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return upper;
}

using Key = std::tuple<ModuleHandle, std::string, std::string>;

struct Registry {
    std::mutex lock;
    std::map<Key, std::span<const uint8_t>> resources;
};

Registry& TheRegistry() {
    // Built on first use, so registrations made during static initialisation find it ready.
    static Registry registry;
    return registry;
}

}  // namespace

ModuleHandle ModuleOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0) return nullptr;
    return info.dli_fbase;
}

void RegisterModuleResource(ModuleHandle module, std::string_view type, std::string_view name,
                            std::span<const uint8_t> bytes) {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.lock);
    registry.resources[Key{module, UpperCase(type), UpperCase(name)}] = bytes;
}

std::optional<std::span<const uint8_t>> FindModuleResource(ModuleHandle module, std::string_view name,
                                                           std::string_view type) {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.lock);
    // The key puts type before name, the reverse of this function's parameters.
    const auto found = registry.resources.find(Key{module, UpperCase(type), UpperCase(name)});
    if (found == registry.resources.end()) return std::nullopt;
    return found->second;
}

}  // namespace Platform
