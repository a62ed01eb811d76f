#pragma once

// Memory taken from the system in whole pages (VirtualAlloc's reserve and commit in one), for buffers sized
// for bursts that mostly stay empty: a page is backed only when first written, whatever the C library's
// allocator would do with a block this large (a heap grown ahead for a batch command backs every page it
// hands out). Any thread but the audio thread.

#include <cstddef>

namespace Platform {

/// `bytes` of zeroed memory (at least one page), aligned to a page; std::bad_alloc when the system has none.
[[nodiscard]] void* MapPages(std::size_t bytes);
/// Gives back what MapPages(bytes) returned; null is ignored.
void UnmapPages(void* pages, std::size_t bytes) noexcept;

}  // namespace Platform
