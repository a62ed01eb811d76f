#include "platform/sigkit/random.h"

#include <vector>

#include <gtest/gtest.h>

namespace SigKit {
namespace {

std::vector<float> Draw(float low, float high, uint32_t seed, int count) {
    UniformRandom random(low, high, seed);
    std::vector<float> values;
    for (int i = 0; i < count; ++i) values.push_back(random.Next());
    return values;
}

TEST(UniformRandom, RepeatsItsSequenceForASeedAndStaysInItsBounds) {
    EXPECT_EQ(Draw(0.0f, 1.0f, 1234, 64), Draw(0.0f, 1.0f, 1234, 64));
    EXPECT_NE(Draw(0.0f, 1.0f, 1234, 8), Draw(0.0f, 1.0f, 1235, 8));
    double sum = 0.0;
    for (const float v : Draw(-2.0f, 3.0f, 7, 20000)) {
        ASSERT_GE(v, -2.0f);
        ASSERT_LT(v, 3.0f);
        sum += v;
    }
    EXPECT_NEAR(sum / 20000.0, 0.5, 0.05);  // the middle of [-2, 3); 0.05 is about five standard errors
    EXPECT_EQ(Draw(4.0f, 4.0f, 1, 3), (std::vector<float>{4.0f, 4.0f, 4.0f}));
}

// PCG32 worked by hand (a separate script) for seed 1234; a change of the steps would break every stored
// seed's comparison.
TEST(UniformRandom, SequenceIsFixedAcrossBuilds) {
    EXPECT_EQ(Draw(0.0f, 1.0f, 1234, 3), (std::vector<float>{0.6178170442581177f, 0.04880326986312866f,
                                                             0.27840036153793335f}));
    EXPECT_EQ(UniformRandom(0.0f, 1.0f, 42).GetSeed(), 42u);
}

}  // namespace
}  // namespace SigKit
