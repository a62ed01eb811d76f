/*
 * Maps pages, asks the kernel which of them are resident, and writes one byte to see that only its
 * page gets backed. A second test covers the zero-size and null cases.
 */
#include "platform/kernel/mapped_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Which pages of [pages, pages + count pages) are backed.
std::vector<bool> Resident(void* pages, std::size_t count) {
    // mincore fills one byte per page, and only its lowest bit has a defined meaning.
    std::vector<unsigned char> flags(count);
    EXPECT_EQ(mincore(pages, count * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), flags.data()), 0);
    std::vector<bool> resident(count);
    for (std::size_t i = 0; i < count; ++i)
        resident[i] = (flags[i] & 1) != 0;
    return resident;
}

TEST(MappedPages, ArePageAlignedZeroedAndBackedOnlyWhereWritten) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    constexpr std::size_t kPages = 64;
    auto* bytes = static_cast<unsigned char*>(Platform::MapPages(kPages * page));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % page, 0u);
    // Page by page whatever the machine's huge-page settings: a larger page would back its neighbours too.
    ASSERT_EQ(madvise(bytes, kPages * page, MADV_NOHUGEPAGE), 0);
    // Must run before anything touches the mapping, since an access can make a page resident.
    EXPECT_EQ(Resident(bytes, kPages), std::vector<bool>(kPages, false));

    // Offset 17 within page 3, so exactly flag 3 should change.
    bytes[3 * page + 17] = 0x5A;
    std::vector<bool> expected(kPages, false);
    expected[3] = true;
    EXPECT_EQ(Resident(bytes, kPages), expected);

    // These reads come after the residency checks because reading an untouched page may itself map
    // one.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[3 * page], 0);
    EXPECT_EQ(bytes[kPages * page - 1], 0);
    Platform::UnmapPages(bytes, kPages * page);
}

TEST(MappedPages, TakeAnEmptyRequestAsOnePageAndIgnoreNull) {
    auto* bytes = static_cast<unsigned char*>(Platform::MapPages(0));
    ASSERT_NE(bytes, nullptr);
    bytes[0] = 1;
    // Passes the size given to MapPages, 0, which both functions raise to 1.
    Platform::UnmapPages(bytes, 0);
    Platform::UnmapPages(nullptr, 4096);
}

}  // namespace
