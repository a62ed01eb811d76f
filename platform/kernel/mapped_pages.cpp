/*
 * Wraps anonymous private mappings, turning a failed mmap into std::bad_alloc.
 */
#include "platform/kernel/mapped_pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace Platform {

void* MapPages(std::size_t bytes) {
    // mmap rejects a length of zero, so 0 becomes 1, which the kernel rounds up to a page.
    void* pages = mmap(nullptr, std::max<std::size_t>(bytes, 1), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return pages;
}

void UnmapPages(void* pages, std::size_t bytes) noexcept {
    if (pages != nullptr) munmap(pages, std::max<std::size_t>(bytes, 1));
}

}  // namespace Platform
