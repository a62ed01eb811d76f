#pragma once

// One unit of work for an executor: a move-only callable with its captures kept inside the object, so that
// creating, queueing and running an operation never touches the heap.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace OperationChain {

class Operation {
public:
    static constexpr size_t kBufferBytes = 512;

    Operation() noexcept = default;

    /// Keeps `callable` (invocable with no arguments) inside the operation. std::bad_alloc when it does not
    /// fit in kBufferBytes or needs a stricter alignment than the buffer has.
    template <class Callable>
    requires(!std::is_same_v<std::remove_cvref_t<Callable>, Operation> &&
             std::is_invocable_v<std::remove_cvref_t<Callable>&>)
        Operation(Callable&& callable) {  // NOLINT: implicit, so that Post([] { ... }) reads naturally
        using Stored = std::remove_cvref_t<Callable>;
        // Queues move operations between slots while the audio thread runs: a move must not throw.
        static_assert(std::is_nothrow_move_constructible_v<Stored>,
                      "an operation's callable must move without throwing");
        if constexpr (sizeof(Stored) > kBufferBytes || alignof(Stored) > kBufferAlignment) {
            throw std::bad_alloc();
        } else {
            target = ::new (static_cast<void*>(buffer)) Stored(std::forward<Callable>(callable));
            manager = &kManagerOf<Stored>;
            usedSize = sizeof(Stored);
        }
    }

    Operation(Operation&& other) noexcept { TakeFrom(other); }
    Operation& operator=(Operation&& other) noexcept {
        if (this != &other) {
            Reset();
            TakeFrom(other);
        }
        return *this;
    }
    // The callable's captures may own resources that must run or be destroyed exactly once.
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    ~Operation() { Reset(); }

    /// Runs the callable; an empty operation does nothing. The operation keeps its callable.
    void operator()() {
        if (manager) manager->invoke(target);
    }

    [[nodiscard]] bool IsEmpty() const noexcept { return manager == nullptr; }
    /// Bytes of the buffer the callable occupies; 0 when empty.
    [[nodiscard]] size_t UsedSize() const noexcept { return usedSize; }

    /// Destroys the callable without running it.
    void Reset() noexcept {
        if (manager) manager->destroy(target);
        manager = nullptr;
        target = nullptr;
        usedSize = 0;
    }

private:
    static constexpr size_t kBufferAlignment = alignof(std::max_align_t);

    struct Manager {
        void (*invoke)(void* callable);
        void (*destroy)(void* callable) noexcept;
        void* (*moveInto)(void* callable, std::byte* buffer) noexcept;  // leaves `callable` destroyed
    };

    template <class Stored>
    static constexpr Manager kManagerOf = {
        [](void* callable) { (*static_cast<Stored*>(callable))(); },
        [](void* callable) noexcept { static_cast<Stored*>(callable)->~Stored(); },
        [](void* callable, std::byte* buffer) noexcept -> void* {
            auto& source = *static_cast<Stored*>(callable);
            void* moved = ::new (static_cast<void*>(buffer)) Stored(std::move(source));
            source.~Stored();
            return moved;
        },
    };

    void TakeFrom(Operation& other) noexcept {
        if (!other.manager) return;
        target = other.manager->moveInto(other.target, buffer);
        manager = std::exchange(other.manager, nullptr);
        usedSize = std::exchange(other.usedSize, 0);
        other.target = nullptr;
    }

    alignas(kBufferAlignment) std::byte buffer[kBufferBytes];
    size_t usedSize = 0;
    void* target = nullptr;  // the callable, inside buffer
    const Manager* manager = nullptr;
};

}  // namespace OperationChain
