/*
 * Keeps one table of byte blocks by format id, and beside it the names that ids were given out
 * for. Both sit in a single store behind one mutex, which the public functions hold while they
 * touch it; GetText does so by way of GetData. A write clears the blocks but leaves the names, so
 * an id stays good from one write to the next.
 */
#include "vnbase/util/clipboard.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <string>

namespace Util::Clipboard {
namespace {

constexpr uint32_t kLastRegisteredFormat = 0xFFFF;

struct Store {
    std::mutex mutex;
    std::map<uint32_t, std::vector<uint8_t>> entries;
    std::vector<std::string> registeredNames;  // index i has id kFirstRegisteredFormat + i
};

Store& TheStore() {
    // Built on the first call; the language makes that safe when several threads arrive together.
    static Store store;
    return store;
}

}  // namespace

void SetData(const void* /*owner*/, std::optional<uint32_t> format, std::span<const uint8_t> bytes,
             const String& text) {
    Store& store = TheStore();
    const std::lock_guard lock(store.mutex);
    store.entries.clear();
    try {
        if (format && *format != 0 && !bytes.empty())
            store.entries[*format].assign(bytes.begin(), bytes.end());
        // Text goes in second, so it replaces bytes just stored under kFormatText.
        if (!text.IsEmpty()) {
            std::vector<uint8_t> block(text.Utf8().begin(), text.Utf8().end());
            block.push_back(0);
            store.entries[kFormatText] = std::move(block);
        }
    } catch (const std::bad_alloc&) {
        // Like a global block that cannot be allocated: nothing more is set.
    }
}

std::vector<uint8_t> GetData(const void* /*owner*/, uint32_t format, uint32_t maxBytes) {
    Store& store = TheStore();
    const std::lock_guard lock(store.mutex);
    const auto found = store.entries.find(format);
    if (found == store.entries.end()) return {};
    const std::vector<uint8_t>& data = found->second;
    if (data.empty() || data.size() > maxBytes) return {};
    return data;
}

String GetText(const void* owner, uint32_t maxBytes) {
    // Takes no lock here, since GetData locks the same non-recursive mutex. The result is a copy,
    // so the terminator written below never reaches the store.
    std::vector<uint8_t> data = GetData(owner, kFormatText, maxBytes);
    if (data.empty()) return {};
    data.back() = 0;  // the block's own terminator is its last byte, whatever the writer put there
    const auto end = std::find(data.begin(), data.end(), uint8_t{0});
    return String(std::string(data.begin(), end));
}

bool IsFormatAvailable(uint32_t format) {
    Store& store = TheStore();
    const std::lock_guard lock(store.mutex);
    return store.entries.contains(format);
}

uint32_t RegisterFormat(const String& name) {
    if (name.IsEmpty()) return 0;
    Store& store = TheStore();
    const std::lock_guard lock(store.mutex);
    std::vector<std::string>& names = store.registeredNames;
    const auto found = std::find(names.begin(), names.end(), name.Utf8());
    // With no match this equals the list's size, the slot push_back fills next.
    const auto index = static_cast<uint32_t>(found - names.begin());
    if (found == names.end()) {
        // Index 0x3FFF gives 0xFFFF, the last id; index 0x4000 is refused.
        if (kFirstRegisteredFormat + index > kLastRegisteredFormat) return 0;
        names.push_back(name.Utf8());
    }
    return kFirstRegisteredFormat + index;
}

}  // namespace Util::Clipboard
