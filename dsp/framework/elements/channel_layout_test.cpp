/*
 * Runs a table of layout codes through the channel count lookup. The cases sit mostly at the edges
 * of the code ranges, where an off-by-one would show: 15 gives 15 - 12 = 3 and 36 gives 24.
 */
#include "dsp/framework/elements/channel_layout.h"

#include <gtest/gtest.h>

namespace {

struct LayoutCase {
    const char* name;
    int code;
    uint32_t channels;
};

constexpr LayoutCase kLayoutCases[] = {
    {"mono", 0, 1},           {"stereo", 1, 2},          {"7.0 SDDS", 10, 7},
    {"7.0.2", 11, 9},  // codes 11 and 12 do not follow the channel order
    {"7.1", 12, 8},           {"7.1.2", 14, 10},         {"first generic", 15, 3},
    {"last generic", 36, 24}, {"no layout", 37, 0},      {"LCR", 38, 3},
    {"7.0.2 FILM", 46, 9},    {"past the table", 47, 0}, {"negative", -1, 0},
};

TEST(ChannelLayout, CountsChannelsOfEveryCodeRange) {
    for (const auto& c : kLayoutCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DSP::GetNumChannelsForLayout(c.code), c.channels);
    }
}

}  // namespace
