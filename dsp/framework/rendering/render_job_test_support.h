/*
 * Plays the caller's side of a render: input is copied out of one vector, output is stored in
 * another of the same length, and settings, progress and status texts are kept for inspection. A
 * test sets the region, the failure flags and the cancellation threshold first, lets the code
 * under test run, then looks at what was recorded. Samples pass through buffers[0] alone.
 */
#pragma once
// Test support: a render job over a mono source held in memory, recording what the render does with it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/rendering/render_job.h"

namespace DSP::Testing {

class MemoryRenderJob : public RenderJob {
public:
    // Marks output samples that no write has reached; a test relying on it needs a render that
    // does not produce this value itself.
    static constexpr float kUnwritten = -100.0f;

    // The parameter has been moved from when output is sized, hence this->source; it also relies
    // on source being declared before output.
    explicit MemoryRenderJob(std::vector<float> source)
        : source(std::move(source)), output(this->source.size(), kUnwritten) {}

    [[nodiscard]] uint64_t GetTotalLength() const override { return source.size(); }
    void GetRegionInfo(uint32_t& value, uint32_t& count) override {
        value = 0;
        count = regionCount;
    }
    [[nodiscard]] std::shared_ptr<Region> GetRegion() override { return region; }
    void SetRenderBlockSettings(uint32_t blockSize, bool flag) override { blockSettings = {blockSize, flag}; }
    [[nodiscard]] bool ReadInput(uint64_t position, uint32_t frames, float** buffers) override {
        // Counted before the checks, so refused reads are included.
        ++reads;
        // A range that runs past the end is refused whole, not shortened or padded.
        if (failReads || position + frames > source.size()) return false;
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(position), frames, buffers[0]);
        return true;
    }
    [[nodiscard]] bool WriteOutput(uint64_t position, uint32_t frames, float** buffers) override {
        if (failWrites || position + frames > output.size()) return false;
        std::copy_n(buffers[0], frames, output.begin() + static_cast<std::ptrdiff_t>(position));
        return true;
    }
    // With a threshold of 2 the first two queries answer false and the third answers true; 0
    // cancels at the first query.
    [[nodiscard]] bool IsCancelled() override { return ++cancelQueries > cancelAfterQueries; }
    void SetProgress(float fraction) override { progress.push_back(fraction); }
    void SetStatusText(const char* text) override { statusTexts.emplace_back(text); }

    // Set by tests.
    std::vector<float> source;
    std::shared_ptr<Region> region;
    uint32_t regionCount = 1;
    bool failReads = false;
    bool failWrites = false;
    uint64_t cancelAfterQueries = UINT64_MAX;

    // Recorded.
    std::vector<float> output;
    std::pair<uint32_t, bool> blockSettings{0, false};
    std::vector<float> progress;
    std::vector<std::string> statusTexts;
    uint64_t reads = 0;
    uint64_t cancelQueries = 0;
};

/// A closed rectangle loop from sample `first` to `last` and from `lowHz` to `highHz`.
inline RegionVertexList Rectangle(double first, double last, double lowHz, double highHz) {
    return {{first, lowHz}, {last, lowHz}, {last, highHz}, {first, highHz}, {first, lowHz}};
}

}  // namespace DSP::Testing
