#pragma once

// The process-wide scope word of the instance's memory-allocation record: none, one numbered scope, or all.
// Any thread may set it; every access is one atomic operation.

#include <cstdint>
#include <variant>

namespace DSP {

struct MemoryTrackingNone {
    bool operator==(const MemoryTrackingNone&) const = default;
};
struct MemoryTrackingAll {
    bool operator==(const MemoryTrackingAll&) const = default;
};
/// None is stored as 0, all as 0xFFFFFFFF, a number as itself.
using MemoryTrackingScope = std::variant<MemoryTrackingNone, uint32_t, MemoryTrackingAll>;

/// Stores the scope.
void SetMemoryTrackingScope(MemoryTrackingScope scope) noexcept;
/// Stores the scope and answers the previous one (0 reads as none, 0xFFFFFFFF as all).
[[nodiscard]] MemoryTrackingScope ExchangeMemoryTrackingScope(MemoryTrackingScope scope) noexcept;

}  // namespace DSP
