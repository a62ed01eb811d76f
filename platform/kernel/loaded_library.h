#pragma once

// A shared library opened when a feature first needs it rather than linked with the module, so that a
// process that never uses the feature (a command-line render, say) does not load, relocate and bind it and
// the libraries it needs. Opened libraries are never closed: the state they keep (a driver's, a bus
// connection's) lives until the process ends. Any thread; opening takes the dynamic loader's lock.

#include <type_traits>

namespace Platform {

class LoadedLibrary {
public:
    /// Opens `soname` with every symbol bound now and none made global; an empty library (IsOpen() false,
    /// every lookup null) when it cannot be opened.
    [[nodiscard]] static LoadedLibrary Open(const char* soname) noexcept;

    [[nodiscard]] bool IsOpen() const noexcept { return handle != nullptr; }

    /// The address of `name`, or null when the library is not open or has no such symbol.
    [[nodiscard]] void* Symbol(const char* name) const noexcept;

    /// Sets `function` (a function pointer, or a pointer to a variable) to `name`'s address; false, and
    /// `function` null, when it is missing.
    template <typename Pointer>
    bool Find(Pointer& function, const char* name) const noexcept {
        static_assert(std::is_pointer_v<Pointer>);
        function = reinterpret_cast<Pointer>(Symbol(name));
        return function != nullptr;
    }

private:
    void* handle = nullptr;
};

}  // namespace Platform
