#include "dsp/framework/test_support/allocation_counter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#include <dlfcn.h>

namespace DSP::Testing {

namespace {

thread_local bool counting = false;
thread_local bool failing = false;
thread_local uint64_t heapCalls = 0;

void CountHeapCall() noexcept {
    if (counting) ++heapCalls;
}

}  // namespace

void StartCountingAllocations() noexcept {
    heapCalls = 0;
    counting = true;
}

uint64_t StopCountingAllocations() noexcept {
    counting = false;
    return heapCalls;
}

void FailAllocations(bool fail) noexcept {
    failing = fail;
}

}  // namespace DSP::Testing

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// The sanitizers own malloc and operator new; they call these hooks for every block their allocator hands
// out or takes back, whichever entry point was used.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*));

namespace {

void OnSanitizerMalloc(const volatile void*, std::size_t) {
    DSP::Testing::CountHeapCall();
}

void OnSanitizerFree(const volatile void* block) {
    if (block != nullptr) DSP::Testing::CountHeapCall();
}

[[maybe_unused]] const int hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(OnSanitizerMalloc, OnSanitizerFree);

}  // namespace

#if defined(__SANITIZE_THREAD__)

// ThreadSanitizer (of g++ 12) runs no malloc hook for aligned blocks, only for their release. Its own
// functions are the next definitions after this executable's.
namespace {

template <class Function>
Function* Next(Function*, const char* name) noexcept {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void* aligned_alloc(std::size_t alignment, std::size_t bytes) {
    static auto* const next = Next(&aligned_alloc, "aligned_alloc");
    DSP::Testing::CountHeapCall();
    return next(alignment, bytes);
}

void* memalign(std::size_t alignment, std::size_t bytes) {
    static auto* const next = Next(&memalign, "memalign");
    DSP::Testing::CountHeapCall();
    return next(alignment, bytes);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t bytes) {
    static auto* const next = Next(&posix_memalign, "posix_memalign");
    DSP::Testing::CountHeapCall();
    return next(block, alignment, bytes);
}
}

#endif

#else

// glibc's own entry points, which its public allocation functions are aliases of.
extern "C" {
void* __libc_malloc(std::size_t bytes);
void* __libc_calloc(std::size_t count, std::size_t bytes);
void* __libc_realloc(void* block, std::size_t bytes);
void* __libc_memalign(std::size_t alignment, std::size_t bytes);
void __libc_free(void* block);

void* malloc(std::size_t bytes) {
    DSP::Testing::CountHeapCall();
    return __libc_malloc(bytes);
}

void* calloc(std::size_t count, std::size_t bytes) {
    DSP::Testing::CountHeapCall();
    return __libc_calloc(count, bytes);
}

void* realloc(void* block, std::size_t bytes) {
    DSP::Testing::CountHeapCall();
    return __libc_realloc(block, bytes);
}

void* aligned_alloc(std::size_t alignment, std::size_t bytes) {
    DSP::Testing::CountHeapCall();
    return __libc_memalign(alignment, bytes);
}

void* memalign(std::size_t alignment, std::size_t bytes) {
    DSP::Testing::CountHeapCall();
    return __libc_memalign(alignment, bytes);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t bytes) {
    DSP::Testing::CountHeapCall();
    // A power of two that is a multiple of sizeof(void*), as POSIX requires.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* result = __libc_memalign(alignment, bytes);
    if (result == nullptr) return ENOMEM;
    *block = result;
    return 0;
}

void free(void* block) {
    if (block != nullptr) DSP::Testing::CountHeapCall();
    __libc_free(block);
}
}

#endif

// Every form of operator new and delete is replaced, so that FailAllocations reaches all of them and every
// block comes from and goes back to the C heap counted above. A form left out would come from the
// sanitizer's or the standard library's own operator new and be released here by free: a mismatch.
namespace {

void* Allocate(std::size_t bytes) {
    if (DSP::Testing::failing) throw std::bad_alloc();
    if (void* block = std::malloc(bytes != 0 ? bytes : 1)) return block;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t bytes, std::align_val_t alignment) {
    if (DSP::Testing::failing) throw std::bad_alloc();
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a non-zero multiple of the alignment
    const std::size_t rounded = bytes == 0 ? align : (bytes + align - 1) / align * align;
    if (rounded < bytes) throw std::bad_alloc();
    if (void* block = std::aligned_alloc(align, rounded)) return block;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t bytes) {
    return Allocate(bytes);
}
void* operator new[](std::size_t bytes) {
    return Allocate(bytes);
}
void* operator new(std::size_t bytes, std::align_val_t alignment) {
    return AllocateAligned(bytes, alignment);
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
    return AllocateAligned(bytes, alignment);
}

// The nothrow forms (std::stable_sort's buffer uses them).
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return Allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return Allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(bytes, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(bytes, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
