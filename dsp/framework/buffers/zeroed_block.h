#pragma once

// A block of values that comes zeroed from calloc: the pages the system hands out zeroed stay untouched,
// and cost no page fault, until their owner writes them. A block that may never be written in full (sized
// for the longest call, or for a rarely chosen path) takes only the pages it uses. Construction allocates;
// nothing else does.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace DSP {

template <class T>
class ZeroedBlock {
    static_assert(std::is_trivially_copyable_v<T>, "calloc's zero bytes must be a value of T");

public:
    ZeroedBlock() = default;
    /// `count` zeroed values. Throws std::bad_alloc when calloc fails.
    explicit ZeroedBlock(std::size_t count)
        : values(static_cast<T*>(std::calloc(count, sizeof(T)))), size(count) {
        if (values == nullptr && count != 0) throw std::bad_alloc();
    }

    [[nodiscard]] T* Data() const noexcept { return values.get(); }
    [[nodiscard]] std::size_t Size() const noexcept { return size; }

private:
    struct Release {
        void operator()(T* block) const noexcept { std::free(block); }
    };

    std::unique_ptr<T[], Release> values;
    std::size_t size = 0;
};

}  // namespace DSP
