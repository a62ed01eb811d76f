#include "platform/sigkit/iir.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sigkit/memory.h"

namespace SigKit {
namespace {

// A filter with its buffer, for the tests.
struct Filter {
    Filter(IirKind kind, std::uint32_t order, const double* taps, const double* delayLine = nullptr)
        : buffer(IirBufferSize(kind, order)), state(IirInit(kind, order, taps, delayLine, buffer.data())) {}
    std::vector<unsigned char> buffer;
    IirState* state;
};

std::vector<double> Filtered(IirState& state, std::vector<double> samples) {
    IirFilterInPlace(samples.data(), samples.size(), state);
    return samples;
}

std::vector<double> Impulse(std::size_t count) {
    std::vector<double> x(count, 0.0);
    x[0] = 1.0;
    return x;
}

// y[t] = x[t] + 0.5 y[t-1], written with a0 = 2 to show the normalisation: the impulse response is 0.5^t.
TEST(Iir, DirectFormNormalisesByA0) {
    const double taps[] = {2.0, 0.0, 2.0, -1.0};
    Filter filter(IirKind::kDirectForm, 1, taps);
    ASSERT_NE(filter.state, nullptr);
    const auto y = Filtered(*filter.state, Impulse(6));
    for (std::size_t t = 0; t < y.size(); ++t)
        EXPECT_DOUBLE_EQ(y[t], std::pow(0.5, t)) << t;
}

// An order-2 direct form and a one-section cascade are the same filter; a cascade of n sections gives, bit
// for bit, the n sections' filters in turn (the cascade runs its sections in pairs, then a last single one).
TEST(Iir, CascadeMatchesDirectForms) {
    const double sections[5][6] = {{0.2, 0.4, 0.2, 1.0, -0.5, 0.3},
                                   {1.0, -1.8, 0.9, 1.2, -0.6, 0.12},
                                   {0.5, 0.1, -0.2, 1.0, 0.3, 0.2},
                                   {0.9, -0.9, 0.0, 0.8, -0.7, 0.0},
                                   {0.1, 0.2, 0.1, 1.0, -1.1, 0.5}};
    std::mt19937 random(5);
    std::normal_distribution<double> normal;
    std::vector<double> x(200);
    for (auto& s : x)
        s = normal(random);

    for (const std::uint32_t count : {1u, 2u, 3u, 5u}) {
        std::vector<double> expected = x;
        std::vector<double> taps;
        for (std::uint32_t s = 0; s < count; ++s) {
            Filter direct(IirKind::kDirectForm, 2, sections[s]);
            expected = Filtered(*direct.state, expected);
            taps.insert(taps.end(), sections[s], sections[s] + 6);
        }
        Filter cascade(IirKind::kBiquadCascade, count, taps.data());
        // In two calls, so that every section's delays carry over.
        std::vector<double> y = x;
        IirFilterInPlace(y.data(), 77, *cascade.state);
        IirFilterInPlace(y.data() + 77, y.size() - 77, *cascade.state);
        EXPECT_EQ(y, expected) << count << " sections";
    }
}

// The delay line carries across calls, so any split of a signal gives the output of one call.
TEST(Iir, BlockSplitDoesNotChangeTheOutput) {
    const double taps[] = {0.1, 0.2, 0.3, 0.4, 1.0, -0.9, 0.2, -0.05, 0.01, 0.0};
    std::vector<double> x(300);
    for (std::size_t t = 0; t < x.size(); ++t)
        x[t] = std::sin(0.05 * static_cast<double>(t * t % 97));
    Filter whole(IirKind::kDirectForm, 4, taps);
    const auto expected = Filtered(*whole.state, x);

    Filter split(IirKind::kDirectForm, 4, taps);
    std::mt19937 random(11);
    std::size_t start = 0;
    while (start < x.size()) {
        const std::size_t count = std::min<std::size_t>(random() % 40, x.size() - start);
        IirFilterInPlace(x.data() + start, count, *split.state);
        start += count;
    }
    EXPECT_EQ(x, expected);
}

TEST(Iir, DelayLineCanBeLoadedAndCleared) {
    const double taps[] = {1.0, 0.0, 0.0, 1.0, -0.5, 0.0};
    const double delay[] = {1.0, 0.0};
    Filter filter(IirKind::kBiquadCascade, 1, taps, delay);
    EXPECT_EQ(IirDelayLineLength(*filter.state), 2u);
    // With zero input the loaded state rings out: y0 = z0 = 1, then 0.5, 0.25.
    EXPECT_EQ(Filtered(*filter.state, {0, 0, 0}), (std::vector<double>{1.0, 0.5, 0.25}));
    IirSetDelayLine(*filter.state, nullptr);
    EXPECT_EQ(Filtered(*filter.state, {0, 0}), (std::vector<double>{0, 0}));
    IirSetDelayLine(*filter.state, delay);
    EXPECT_EQ(Filtered(*filter.state, {0}), (std::vector<double>{1.0}));
}

// A caller's loop over the sections (their delays taken out, stepped, stored back) continues the state
// exactly as IirFilterInPlace would, whether it comes first, last or between two calls.
TEST(Iir, SectionsSteppedOutsideGiveTheFilterBits) {
    const double sections[3][6] = {
        {0.2, 0.4, 0.2, 1.0, -0.5, 0.3}, {1.0, -1.8, 0.9, 1.2, -0.6, 0.12}, {0.5, 0.1, -0.2, 1.0, 0.3, 0.2}};
    struct SectionCase {
        const char* name;
        IirKind kind;
        std::uint32_t order, sections;
    };
    constexpr SectionCase kCases[] = {
        {"direct form of order 2", IirKind::kDirectForm, 2, 1},
        {"one section", IirKind::kBiquadCascade, 1, 1},
        {"two sections", IirKind::kBiquadCascade, 2, 2},
        {"three sections", IirKind::kBiquadCascade, 3, 3},  // a pair, then a single one
    };
    std::mt19937 random(8);
    std::normal_distribution<double> normal;
    std::vector<double> x(120);
    for (auto& s : x)
        s = normal(random);

    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Filter reference(c.kind, c.order, &sections[0][0]);
        Filter stepped(c.kind, c.order, &sections[0][0]);
        ASSERT_EQ(IirSectionCount(*stepped.state), c.sections);
        const std::vector<double> expected = Filtered(*reference.state, x);
        std::vector<double> y = x;
        IirFilterInPlace(y.data(), 30, *stepped.state);
        std::vector<IirSection> taken;
        for (std::uint32_t s = 0; s < c.sections; ++s)
            taken.push_back(IirGetSection(*stepped.state, s));
        for (std::size_t t = 30; t < 70; ++t) {
            for (auto& section : taken)
                y[t] = section.Step(y[t]);
        }
        for (std::uint32_t s = 0; s < c.sections; ++s)
            IirSetSectionDelays(*stepped.state, s, taken[s]);
        IirFilterInPlace(y.data() + 70, y.size() - 70, *stepped.state);
        EXPECT_EQ(y, expected);
    }
    const double fourth[] = {0.1, 0.2, 0.3, 0.4, 1.0, -0.9, 0.2, -0.05, 0.01, 0.0};
    EXPECT_EQ(IirSectionCount(*Filter(IirKind::kDirectForm, 4, fourth).state), 0u) << "not made of sections";
}

// The pair, its second section a sample behind, gives the two sections' bits in cascade for any length
// of run, and leaves both with the delays the cascade leaves, so that runs can follow one another.
TEST(Iir, SectionPairGivesTheCascadeBits) {
    const IirSection first{0.2, 0.4, 0.2, -0.5, 0.3, 0.0, 0.0}, second{0.9, -1.8, 0.9, -1.7, 0.75, 0.0, 0.0};
    std::mt19937 random(4);
    std::normal_distribution<double> normal;
    for (const std::size_t length : {1u, 2u, 3u, 64u}) {
        SCOPED_TRACE(length);
        IirSection a = first, b = second;
        IirSection pairedFirst = first, pairedSecond = second;
        for (int run = 0; run < 3; ++run) {
            std::vector<double> x(length);
            for (auto& v : x)
                v = normal(random);
            std::vector<double> expected, paired;
            for (const double v : x)
                expected.push_back(b.Step(a.Step(v)));
            IirSectionPair pair(pairedFirst, pairedSecond);
            pair.Prime(x[0]);
            for (std::size_t t = 1; t < length; ++t)
                paired.push_back(pair.Step(x[t]));
            paired.push_back(pair.Drain());
            EXPECT_EQ(paired, expected) << "run " << run;
            pairedFirst = pair.First();
            pairedSecond = pair.Second();
            EXPECT_EQ(std::vector<double>({pairedFirst.z0, pairedFirst.z1, pairedSecond.z0, pairedSecond.z1}),
                      std::vector<double>({a.z0, a.z1, b.z0, b.z1}));
        }
    }
}

TEST(Iir, FloatTapsGiveTheSameFilter) {
    const float narrow[] = {0.25f, 0.5f, 0.25f, 1.0f, -0.75f, 0.125f};
    const double wide[] = {0.25, 0.5, 0.25, 1.0, -0.75, 0.125};
    std::vector<unsigned char> buffer(IirBufferSize(IirKind::kDirectForm, 2));
    IirState* fromFloat = IirInit(IirKind::kDirectForm, 2, narrow, nullptr, buffer.data());
    Filter fromDouble(IirKind::kDirectForm, 2, wide);
    EXPECT_EQ(Filtered(*fromFloat, Impulse(20)), Filtered(*fromDouble.state, Impulse(20)));
}

TEST(Iir, RefusesFiltersItCannotRun) {
    const double taps[] = {1, 0, 0, 0, 0, 0};  // a0 = 0
    std::vector<unsigned char> buffer(IirBufferSize(IirKind::kBiquadCascade, 1));
    EXPECT_EQ(IirBufferSize(IirKind::kDirectForm, 0), 0u);
    EXPECT_EQ(IirBufferSize(IirKind::kBiquadCascade, (1u << 20) + 1), 0u);
    EXPECT_EQ(IirInit(IirKind::kBiquadCascade, 1, taps, nullptr, buffer.data()), nullptr);
    EXPECT_EQ(IirInit(IirKind::kDirectForm, 2, taps, nullptr, buffer.data()), nullptr);
    EXPECT_EQ(IirInit(IirKind::kDirectForm, 0, taps, nullptr, buffer.data()), nullptr);
    EXPECT_EQ(IirInit(IirKind::kDirectForm, 1, static_cast<const double*>(nullptr), nullptr, buffer.data()),
              nullptr);
    EXPECT_EQ(IirInit(IirKind::kDirectForm, 1, taps, nullptr, nullptr), nullptr);
}

// The buffer may sit at any address; the state aligns itself inside it.
TEST(Iir, AcceptsAnUnalignedBuffer) {
    const double taps[] = {2.0, 0.0, 2.0, -1.0};
    AlignedPtr<unsigned char[]> block{
        static_cast<unsigned char*>(Malloc(IirBufferSize(IirKind::kDirectForm, 1) + 1))};
    IirState* state = IirInit(IirKind::kDirectForm, 1, taps, nullptr, block.get() + 1);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(Filtered(*state, Impulse(3)), (std::vector<double>{1.0, 0.5, 0.25}));
}

}  // namespace
}  // namespace SigKit
