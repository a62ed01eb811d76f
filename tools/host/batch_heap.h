#pragma once

// The heap of a command that runs to its end and exits (process, screenshot), set up before it allocates.

namespace StandaloneHost {

/// Makes the C library's heap one region, grown once and asked for transparent huge pages, from which every
/// allocation below 32 MB comes and to which freed memory stays. A start-up touches megabytes of fresh heap,
/// a page fault per 4 KB page otherwise; here a fault per 2 MB. Call first, before any thread starts; the
/// editor's window does not call it, as huge pages are resident whole. Does nothing under another allocator,
/// nor where the system gives no huge pages on advice.
void PrepareBatchHeap() noexcept;

}  // namespace StandaloneHost
