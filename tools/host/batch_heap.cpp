#include "tools/host/batch_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace StandaloneHost {

namespace {

// Whether advised memory can get huge pages: "always [madvise] never" names the mode in force in brackets.
bool HugePagesOnAdvice() noexcept {
    try {
        std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string modes;
        std::getline(file, modes);
        return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
    } catch (...) {
        return false;
    }
}

}  // namespace

void PrepareBatchHeap() noexcept {
    // Without huge pages a heap grown ahead is slower than the usual one: calloc then clears the blocks
    // that would otherwise come freshly mapped, page fault by page fault.
    if (!HugePagesOnAdvice()) return;
    constexpr int kGrowth = 64 << 20;  // the editor's first picture stays within it
    constexpr std::uintptr_t kHugePage = 2 << 20;
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest the C library takes
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, kGrowth);
    mallopt(M_ARENA_MAX, 1);  // the module's threads allocate here too, not in arenas of their own
    // A block just larger than the free top makes the heap grow by kGrowth. Only its header and the new top's
    // are written, both near the old end: a page touched before the advice below would stay a small page,
    // and with it the 2 MB around it.
    void* volatile grown = std::malloc(mallinfo2().keepcost + 4096);
    const auto at = reinterpret_cast<std::uintptr_t>(grown);
    std::free(grown);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t aligned = (at + kHugePage - 1) / kHugePage * kHugePage;
    if (grown == nullptr || aligned >= end) return;  // not the C library's heap (a sanitizer's allocator)
    // Later blocks start at a huge page's boundary: the space below it is held and never touched.
    if (aligned - at > 64) [[maybe_unused]] static void* volatile below = std::malloc(aligned - at - 64);
    madvise(reinterpret_cast<void*>(aligned), end - aligned, MADV_HUGEPAGE);
}

}  // namespace StandaloneHost
