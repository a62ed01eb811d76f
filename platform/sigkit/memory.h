#pragma once

// Aligned memory of the signal-processing kit: every block starts on a 64-byte boundary (a cache line, and
// enough for any SIMD width), so vector loops and FFT plans never meet a misaligned buffer they made.
// Any thread may allocate and free; none of it belongs on the audio path.

#include <cstddef>
#include <memory>
#include <new>

namespace SigKit {

inline constexpr std::size_t kAlignment = 64;

/// A 64-byte aligned block of at least `bytes` bytes, or nullptr when `bytes` is 0 or memory runs out.
/// The contents are unspecified. Release it with Free.
[[nodiscard]] void* Malloc(std::size_t bytes) noexcept;

/// 64-byte aligned storage for `count` floats (doubles), or nullptr as for Malloc.
[[nodiscard]] float* MallocFloat(std::size_t count) noexcept;
[[nodiscard]] double* MallocDouble(std::size_t count) noexcept;

/// Releases a block from Malloc, MallocFloat or MallocDouble; nullptr is ignored.
void Free(void* block) noexcept;

/// Deleter for std::unique_ptr over kit memory.
struct FreeDeleter {
    void operator()(void* block) const noexcept { Free(block); }
};

/// Owning pointer to kit memory: `AlignedPtr<float[]> samples{MallocFloat(n)};`.
template <class T>
using AlignedPtr = std::unique_ptr<T, FreeDeleter>;

/// Standard allocator over kit memory, for containers whose data must be 64-byte aligned. Throws
/// std::bad_alloc when memory runs out, as every standard allocator does.
template <class T>
class AlignedAllocator {
public:
    using value_type = T;

    AlignedAllocator() noexcept = default;
    template <class U>
    AlignedAllocator(const AlignedAllocator<U>&) noexcept {}

    [[nodiscard]] T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        void* block = Malloc(count * sizeof(T));
        if (block == nullptr && count != 0) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { Free(block); }

    template <class U>
    bool operator==(const AlignedAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace SigKit
