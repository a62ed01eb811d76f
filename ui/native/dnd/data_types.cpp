/*
 * Maps type names to format numbers and back. The standard names are answered from a constant
 * table without locking; other names go through one process-wide registry, whose two maps are
 * filled together under its mutex.
 */
#include "ui/native/dnd/data_types.h"

#include <map>
#include <mutex>

namespace UI::Native {
namespace {

// Registered formats take numbers from 0xC000 up, where the platform's registered formats live.
constexpr uint32_t kFirstRegisteredFormat = 0xC000;

struct Registry {
    std::mutex mutex;
    std::map<String, uint32_t> byName;
    std::map<uint32_t, String> byFormat;
};

// Built on the first call; the language makes that initialisation safe between threads.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

uint32_t FormatForType(const String& typeName) {
    for (const auto& entry : kDataTypeFormats)
        if (typeName == entry.typeName) return entry.format;
    const String name = String(kDataTypeFormatPrefix) + typeName;
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    if (const auto found = registry.byName.find(name); found != registry.byName.end()) return found->second;
    // The map's size serves as the counter, which works because entries are never removed: the
    // first name gets 0xC000, the second 0xC001. Lookup and insertion share one lock, so two
    // threads asking for the same new name get the same number.
    const uint32_t format = kFirstRegisteredFormat + static_cast<uint32_t>(registry.byName.size());
    registry.byName.emplace(name, format);
    registry.byFormat.emplace(format, name);
    return format;
}

std::optional<String> RegisteredFormatName(uint32_t format) {
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    if (const auto found = registry.byFormat.find(format); found != registry.byFormat.end()) return found->second;
    return std::nullopt;
}

}  // namespace UI::Native
