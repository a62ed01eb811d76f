/*
 * Gives each message name a numeric id from one mutex-guarded map, so a repeated name gets its
 * first id back.
 */
#include "platform/windowing/message_ids.h"

#include <map>
#include <mutex>
#include <string>

namespace Windowing {

uint32_t RegisterMessage(std::string_view name) {
    if (name.empty()) return 0;
    static std::mutex mutex;
    static std::map<std::string, uint32_t, std::less<>> ids;
    std::lock_guard lock(mutex);
    if (const auto found = ids.find(name); found != ids.end()) return found->second;
    // Entries are never erased, so the size is the next free offset: the third name gets 0xC002.
    const uint32_t id = kFirstRegisteredMessage + static_cast<uint32_t>(ids.size());
    if (id > 0xFFFF) return 0;
    ids.emplace(std::string(name), id);
    return id;
}

}  // namespace Windowing
