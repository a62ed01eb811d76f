/*
 * Checks which reads reach the job and which the cache answers, by counting the calls on an
 * in-memory job. The source is a ramp in which each sample equals its own index, so a copied value
 * shows the position it was taken from.
 */
#include "dsp/framework/rendering/readahead_cache.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "dsp/framework/rendering/render_job_test_support.h"

namespace DSP {
namespace {

// Indices this small are exact in float, so the tests can compare with EXPECT_EQ.
std::vector<float> Ramp(size_t length) {
    std::vector<float> samples(length);
    std::iota(samples.begin(), samples.end(), 0.0f);
    return samples;
}

TEST(ReadaheadCache, RepeatReadIsAHit) {
    Testing::MemoryRenderJob job(Ramp(1000));
    ReadaheadCache cache(job, 1, job.GetTotalLength());
    std::vector<float> target(100);
    float* pointers[] = {target.data()};
    // This miss caches the whole source, since a piece is min(1000, 65536) frames.
    ASSERT_TRUE(cache.Read(200, 100, pointers));
    ASSERT_TRUE(cache.Read(200, 100, pointers));
    EXPECT_EQ(cache.GetMisses(), 1u);
    EXPECT_EQ(cache.GetHits(), 1u);
    EXPECT_EQ(job.reads, 1u);
    EXPECT_EQ(target.front(), 200.0f);
    EXPECT_EQ(target.back(), 299.0f);
}

TEST(ReadaheadCache, ReadsPiecesFromTheMissedPosition) {
    struct Case {
        const char* name;
        uint64_t position;
        uint32_t frames;
        bool ok;
        uint64_t jobReads;
    };
    // The source is longer than one piece (65536 frames); the first read caches [0, 65536).
    constexpr Case kCases[] = {
        {"inside the piece", 65000, 536, true, 1},
        {"across its end: a new piece from there", 65530, 10, true, 2},
        {"at the end of the source", 100000, 1, false, 1},
        {"longer than a piece", 0, 65537, false, 2},
        {"nothing to read", 99999, 0, true, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Testing::MemoryRenderJob job(Ramp(100000));
        ReadaheadCache cache(job, 1, job.GetTotalLength());
        std::vector<float> target(70000);
        float* pointers[] = {target.data()};
        // Primes the cache and accounts for one job read in each expected count.
        ASSERT_TRUE(cache.Read(0, 1, pointers));
        EXPECT_EQ(cache.Read(c.position, c.frames, pointers), c.ok);
        // The read at 100000 is refused before it reaches the job, so the count stays 1; the one
        // of 65537 frames is refused only after a refill, so it becomes 2.
        EXPECT_EQ(job.reads, c.jobReads);
        // With zero frames the index c.frames - 1 would wrap.
        if (c.ok && c.frames != 0) {
            EXPECT_EQ(target[c.frames - 1], static_cast<float>(c.position + c.frames - 1));
        }
    }
}

TEST(ReadaheadCache, FailedReadIsReported) {
    Testing::MemoryRenderJob job(Ramp(100));
    job.failReads = true;
    ReadaheadCache cache(job, 1, job.GetTotalLength());
    std::vector<float> target(10);
    float* pointers[] = {target.data()};
    EXPECT_FALSE(cache.Read(0, 10, pointers));
}

}  // namespace
}  // namespace DSP
