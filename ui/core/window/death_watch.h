#pragma once

// Walks over windows and frames call hooks, and any hook may delete any element of the list being walked
// (a later sibling, the window being visited, a frame further on). Every such walk goes the same way: it
// takes a snapshot of the list and reads it through a death watch, which nulls the entries of elements that
// die while the walk runs. A watch takes no heap, so routing a pointer move stays allocation-free; a walk's
// snapshot lies on a per-thread stack that nested walks share, so it takes none once the stack has grown.
// UI thread only.

#include <cstddef>
#include <span>
#include <vector>

namespace UI {

/// Notes that elements of type T died while code that calls hooks holds pointers to them: either one
/// element (Died) or a range of a list, whose entries of a dying element become null. The list may grow
/// meanwhile but must keep that range. T's destructor calls Dying first thing.
template <typename T>
class DeathWatch {
public:
    explicit DeathWatch(T* watched = nullptr) noexcept : watched(watched) { Link(); }
    DeathWatch(std::vector<T*>& list, std::size_t from, std::size_t to) noexcept : list(&list), from(from), to(to) {
        Link();
    }
    ~DeathWatch() {
        if (prev != nullptr) prev->next = next;
        else chain = next;
        if (next != nullptr) next->prev = prev;
    }
    DeathWatch(const DeathWatch&) = delete;
    DeathWatch& operator=(const DeathWatch&) = delete;

    /// Watches another element from now on.
    void Watch(T* element) noexcept {
        watched = element;
        died = false;
    }
    /// The watched element, or null once it died.
    [[nodiscard]] T* Get() const noexcept { return died ? nullptr : watched; }
    [[nodiscard]] bool Died() const noexcept { return died; }

    /// For T's destructor: every watch of the thread forgets the element.
    static void Dying(const T* element) noexcept {
        for (DeathWatch* watch = chain; watch != nullptr; watch = watch->next) {
            if (watch->watched == element) watch->died = true;
            if (watch->list != nullptr)
                for (std::size_t i = watch->from; i < watch->to; ++i)
                    if ((*watch->list)[i] == element) (*watch->list)[i] = nullptr;
        }
    }

private:
    void Link() noexcept {
        next = chain;
        if (next != nullptr) next->prev = this;
        chain = this;
    }

    static inline thread_local DeathWatch* chain = nullptr;

    T* watched = nullptr;
    bool died = false;
    std::vector<T*>* list = nullptr;
    std::size_t from = 0, to = 0;
    DeathWatch* prev = nullptr;
    DeathWatch* next = nullptr;
};

/// A snapshot of a list of T for a walk that calls hooks: At(i) is null for an element that died since.
/// Read by index: a nested walk may move the stack's storage.
template <typename T>
class Walk {
public:
    explicit Walk(std::span<T* const> elements) : base(Push(elements)), watch(Stack(), base, Stack().size()) {}
    ~Walk() { Stack().resize(base); }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    [[nodiscard]] std::size_t Size() const noexcept { return count; }
    [[nodiscard]] T* At(std::size_t i) const noexcept { return Stack()[base + i]; }

private:
    static std::vector<T*>& Stack() noexcept {
        static thread_local std::vector<T*> stack;
        return stack;
    }
    std::size_t Push(std::span<T* const> elements) {
        const std::size_t at = Stack().size();
        Stack().insert(Stack().end(), elements.begin(), elements.end());
        count = elements.size();
        return at;
    }

    std::size_t count = 0;
    std::size_t base;
    DeathWatch<T> watch;
};

}  // namespace UI
