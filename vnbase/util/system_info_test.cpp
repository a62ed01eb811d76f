/*
 * Checks the Detail functions on fixed input and the public functions against the running system.
 * The live checks rely on x86-64 Linux and on the name of the test executable. Two tests change
 * state beyond their own variables: the processor test narrows the calling thread's affinity and
 * restores it, and the desktop test installs process-wide providers that its fixture removes.
 */
#include "vnbase/util/system_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace Util {
namespace {

using Detail::ProcessorWidth;

struct OsCase {
    const char* name;
    const char* release;
    ProcessorWidth width;
    const char* expected;
};

TEST(GetOSVersionString, NamesTheSystemInTheUsualShape) {
    const OsCase cases[] = {
        {"distribution kernel", "6.1.0-18-amd64", ProcessorWidth::k64, "Linux6.1|64"},
        {"minor 0 is left out", "5.0.21", ProcessorWidth::k64, "Linux5|64"},
        {"two-digit minor", "6.10.3-arch1", ProcessorWidth::k32, "Linux6.10|32"},
        {"unknown architecture", "6.1.0", ProcessorWidth::kUnknown, "Linux6.1|32/64?"},
        {"no version number", "", ProcessorWidth::k64, "Linux|64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Detail::FormatOSVersion("Linux", c.release, c.width).Utf8(), c.expected);
    }
}

TEST(GetOSVersionString, ReadsTheRunningSystem) {
    // The whole text must match. The minor part is optional because FormatOSVersion drops a minor
    // number of 0.
    EXPECT_THAT(GetOSVersionString(true).Utf8(), ::testing::MatchesRegex("Linux[0-9]+(\\.[0-9]+)?\\|64"));
    EXPECT_THAT(GetOSVersionString(false).Utf8(), ::testing::EndsWith("|64"));  // this build is x86-64
}

TEST(GetOSVersionString, MapsMachineNamesToWidths) {
    EXPECT_EQ(Detail::WidthOfMachine("x86_64"), ProcessorWidth::k64);
    EXPECT_EQ(Detail::WidthOfMachine("i686"), ProcessorWidth::k32);
    EXPECT_EQ(Detail::WidthOfMachine("i386"), ProcessorWidth::k32);
    EXPECT_EQ(Detail::WidthOfMachine("aarch64"), ProcessorWidth::kUnknown);
    EXPECT_EQ(Detail::WidthOfMachine("i786"), ProcessorWidth::kUnknown);
}

// The count follows the affinity mask, not the number of processors in the machine.
TEST(GetProcessorCount, CountsTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
    int first = 0;
    // Takes the first processor in the saved mask instead of assuming number 0, which the process
    // may not be allowed to use. A successful read has at least one bit set, so the search ends.
    while (!CPU_ISSET(first, &saved))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    // EXPECT rather than ASSERT: a wrong count must not skip the restore on the next line, or
    // later tests would run on one processor.
    EXPECT_EQ(GetProcessorCount(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof(saved), &saved), 0);
    EXPECT_EQ(GetProcessorCount(), static_cast<uint32_t>(CPU_COUNT(&saved)));
}

struct MemoryCase {
    const char* name;
    uint64_t bytes;
    int64_t expected;
};

TEST(GetPhysicalMemoryMB, RoundsMillionsOfBytesHalfAwayFromZero) {
    // The last row fails if the conversion moves from float to double, and the 2500000 row fails
    // if std::round gives way to rounding half to even.
    const MemoryCase cases[] = {
        {"none", 0, 0},
        {"just under a half", 1499999, 1},
        {"half rounds up", 2500000, 3},  // round-half-even would give 2
        {"16 GiB", 17179869184ull, 17180},
        {"single precision", 100499999, 101},  // as a float the bytes are 100500000: 100.5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Detail::MegabytesOf(c.bytes), c.expected);
    }
    // The real amount depends on the machine, so only a successful reading is checked.
    EXPECT_GT(GetPhysicalMemoryMB(), 0);
}

// Removes the provider a case installed, so that later cases see no desktop.
class DesktopSizeTest : public ::testing::Test {
protected:
    void TearDown() override { SetDesktopSizeProvider({}); }
};

// `reported` is what the provider returns and `expected` what GetDesktopSize makes of it, both as
// (height, width).
struct DesktopCase {
    const char* name;
    std::optional<std::pair<int32_t, int32_t>> reported;
    std::pair<int32_t, int32_t> expected;
};

TEST_F(DesktopSizeTest, GivesHeightThenWidth) {
    EXPECT_EQ(GetDesktopSize(), std::make_pair(0, 0));  // no window layer yet
    const DesktopCase cases[] = {
        {"height first", std::make_pair(1080, 1920), {1080, 1920}},
        {"no desktop", std::nullopt, {0, 0}},
        {"negative height", std::make_pair(-1, 1920), {0, 0}},
        {"negative width", std::make_pair(1080, -5), {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda refers to the row instead of copying it. That holds because the provider is
        // called only on the next line, while the row exists, and TearDown removes the last one
        // without calling it.
        SetDesktopSizeProvider([&c] { return c.reported; });
        EXPECT_EQ(GetDesktopSize(), c.expected);
    }
}

TEST(HostExecutable, IsThisTestProgram) {
    // Tied to the build target's name: renaming the test executable means changing both texts.
    EXPECT_EQ(GetHostExecutableName().Utf8(), "vnbase_util_test");
    EXPECT_EQ(GetHostApplicationName().Utf8(), "vnbase_util_test");  // no description to prefer
    EXPECT_TRUE(GetHostVersion().IsNull());
}

}  // namespace
}  // namespace Util
