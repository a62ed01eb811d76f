/*
 * Gives typed access to the values of a drag whose data object is at hand. Each getter looks up
 * the type's format, reads its block and decodes it, and fails when either step yields nothing.
 * Every object is registered for as long as it lives, which lets From recognise one behind a plain
 * DragInfo.
 */
#include "ui/native/dnd/drag_info.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "ui/native/dnd/data_types.h"

namespace UI::Native {
namespace {

std::set<const DragInfo*>& LiveDrags() {
    static std::set<const DragInfo*> live;
    return live;
}

}  // namespace

InProcessDragInfo::InProcessDragInfo(std::shared_ptr<const DataObject> data, uint32_t allowed, std::vector<String> names)
    : data(std::move(data)) {
    SetAllowedEffects(allowed);
    types = std::move(names);
    std::sort(types.begin(), types.end());
    LiveDrags().insert(this);
}

InProcessDragInfo::~InProcessDragInfo() { LiveDrags().erase(this); }

InProcessDragInfo* InProcessDragInfo::From(DragInfo& info) {
    // The cast is sound because only the constructor adds addresses to the set and the destructor
    // removes them.
    return LiveDrags().contains(&info) ? static_cast<InProcessDragInfo*>(&info) : nullptr;
}

bool InProcessDragInfo::GetString(const String& type, String& out) const {
    const std::optional<Block> block = ReadBlock(*data, FormatForType(type));
    if (!block) return false;
    out = DecodeStringValue(*block);
    return true;
}

bool InProcessDragInfo::GetBytes(const String& type, std::vector<uint8_t>& out) const {
    const std::optional<Block> block = ReadBlock(*data, FormatForType(type));
    if (!block) return false;
    std::optional<std::vector<uint8_t>> bytes = DecodeByteValue(*block);
    if (!bytes) return false;
    out = std::move(*bytes);
    return true;
}

bool InProcessDragInfo::GetBytesInto(const String& type, std::span<uint8_t> buffer) const {
    std::vector<uint8_t> bytes;
    if (!GetBytes(type, bytes) || bytes.size() != buffer.size()) return false;
    // An empty span or vector may hold a null pointer, which memcpy must not be given even for
    // zero bytes.
    if (!bytes.empty()) std::memcpy(buffer.data(), bytes.data(), bytes.size());
    return true;
}

// 0 means either an empty value or none at all; GetBytes tells them apart.
uint64_t InProcessDragInfo::GetByteCount(const String& type) const {
    std::vector<uint8_t> bytes;
    return GetBytes(type, bytes) ? bytes.size() : 0;
}

}  // namespace UI::Native
