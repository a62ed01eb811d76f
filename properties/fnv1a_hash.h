#pragma once

// The 64-bit FNV-1a hash that keys property and type tables by name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vnbase/util/string.h"

namespace Util {

inline constexpr uint64_t kFnv1aOffsetBasis = 0xcbf29ce484222325ULL;
inline constexpr uint64_t kFnv1aPrime = 0x100000001b3ULL;

[[nodiscard]] constexpr uint64_t Fnv1a64(std::string_view bytes) noexcept {
    uint64_t hash = kFnv1aOffsetBasis;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= kFnv1aPrime;
    }
    return hash;
}

/// Hash of a name for unordered tables. A String hashes its C form, the part that its equality compares.
struct Fnv1aNameHash {
    [[nodiscard]] std::size_t operator()(const String& name) const noexcept {
        return static_cast<std::size_t>(Fnv1a64(name.CStr()));
    }
    [[nodiscard]] std::size_t operator()(const std::string& name) const noexcept {
        return static_cast<std::size_t>(Fnv1a64(name));
    }
};

/// Buckets a name table starts with; tables grow beyond one entry per bucket.
inline constexpr std::size_t kNameTableInitialBuckets = 8;

}  // namespace Util
