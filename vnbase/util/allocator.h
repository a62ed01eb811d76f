#pragma once

// Memory for objects that may be created where the heap must not be touched: they take it from an injected
// Util::Allocator. DefaultAllocator is the C heap; HasAllocator is the mix-in of a class that keeps the
// allocator handed to it, or a default one of its own.

#include <cstdint>
#include <memory>

namespace Util {

class Allocator {
public:
    virtual ~Allocator() = default;

    /// `bytes` bytes, aligned for any scalar of up to 8 bytes; null when none are left. `hint` is unused.
    [[nodiscard]] virtual void* Allocate(uint32_t bytes, uint32_t hint = 0) = 0;
    /// Returns a piece this allocator handed out; null is ignored.
    virtual void Free(void* piece) = 0;

    /// The largest request an allocator accepts.
    [[nodiscard]] virtual uint32_t MaxSize() const { return 0xFFFFFFFFu; }
    /// Whether pieces of one allocator may be freed through `other`; every allocator answers yes.
    [[nodiscard]] virtual bool IsEqual(const Allocator& other) const {
        (void)other;
        return true;
    }
    [[nodiscard]] virtual bool IsNotEqual(const Allocator& other) const { return !IsEqual(other); }
};

/// The C heap: malloc and free.
class DefaultAllocator : public Allocator {
public:
    [[nodiscard]] void* Allocate(uint32_t bytes, uint32_t hint = 0) override;
    void Free(void* piece) override;
};

/// Keeps the allocator a class was given, or, without one, a DefaultAllocator it owns.
class HasAllocator {
public:
    /// Uses `allocator` without owning it (it must outlive this object); null makes and owns a default one.
    explicit HasAllocator(Allocator* allocator = nullptr);
    virtual ~HasAllocator();

    [[nodiscard]] Allocator& GetAllocator() const noexcept { return *allocator; }

private:
    std::unique_ptr<Allocator> owned;
    Allocator* allocator;
};

}  // namespace Util
