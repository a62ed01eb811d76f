// Offline rendering of a region of a recording: the element processes the region's time span step by
// step through the render job, and the edges of the span are crossfaded into the unprocessed source. A
// region that leaves frequencies out goes through a split (crossovers for a rectangle, filterbanks with a
// time/frequency mask for any other shape) that keeps the source there; the split's latency is flushed
// and skipped with the element's, so the output lines up sample for sample with the source.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "dsp/framework/elements/element_impl.h"
#include "dsp/framework/kernels/region_render_range.h"
#include "dsp/framework/rendering/crossover_region_split.h"
#include "dsp/framework/rendering/filterbank_region_split.h"
#include "dsp/framework/rendering/readahead_cache.h"
#include "dsp/framework/rendering/render_job.h"

namespace DSP {

namespace {

// The spectral resolution (seconds) of a region: fine enough in frequency for the narrowest loop, short
// enough in time for the shortest one.
double ResolutionSeconds(const Region& region, float sampleRate) {
    double a = 1.0;
    double b = 1.0;
    const RegionData& data = region.GetData();
    for (const RegionEdgeLoop& loop : data.edgeLoops) {
        if (loop.vertexList >= data.vertexLists.size()) continue;
        RegionRange times;
        RegionRange frequencies;
        for (const RegionVertex& vertex : data.vertexLists[loop.vertexList]) {
            times.Include(vertex.time);
            frequencies.Include(vertex.frequency);
        }
        if (times.IsEmpty() || frequencies.IsEmpty()) continue;
        a = std::max(a, 32.0 / ((frequencies.maximum - frequencies.minimum) * 0.05));
        b = std::max(b, sampleRate * 0.8 / (times.maximum - times.minimum));
    }
    // fmax / fmin: a NaN (zero spans on both axes) gives the finest resolution instead of poisoning sizes.
    return std::fmin(std::fmax(a * 0.05 / b, 0.001), 2.0);
}

// Channel pointers into a buffer, advanced by an offset.
void Offset(MultichannelSampleBuffer& buffer, uint32_t offset, std::vector<float*>& pointers) {
    for (uint32_t c = 0; c < buffer.GetNumChannels(); ++c)
        pointers[c] = buffer.GetChannel(c) + offset;
}

struct SplitSettings {
    uint32_t channels;
    float sampleRate;
    uint32_t maxBlockSize;
    uint32_t elementLatency;
    double resolution;
    int64_t first;  // the range's first sample
};

std::unique_ptr<RegionSplit> MakeSplit(const Region& region, bool polygon, const SplitSettings& settings) {
    // The filterbanks' and crossovers' size both follow from the region's resolution.
    const uint32_t fftSize = RenderFftSize(settings.resolution, settings.sampleRate);
    if (polygon) {
        const int64_t edge =
            RegionEdgeQuarterHops(RegionFadeSamples(region, settings.sampleRate), fftSize / 8);
        return std::make_unique<FilterbankRegionSplit>(
            region.GetData(),
            FilterbankRegionSplit::Settings{settings.channels, settings.sampleRate, settings.maxBlockSize,
                                            settings.elementLatency, fftSize, edge,
                                            static_cast<double>(settings.first)});
    }
    const Region::FrequencyRange band = region.GetFrequencyRange();
    return std::make_unique<CrossoverRegionSplit>(
        CrossoverRegionSplit::Settings{settings.channels, settings.sampleRate, settings.maxBlockSize,
                                       settings.elementLatency, fftSize, band.minimum, band.maximum});
}

}  // namespace

bool ElementImpl::RenderOffline(RenderJob& job) {
    try {
        Atomic::ScopedLock lock(*host->GetProcessingLock());
        DrainCommands();
        uint32_t blockSize = 0;
        bool flag = false;
        GetRenderBlockSettings(blockSize, flag);
        job.SetRenderBlockSettings(blockSize, flag);
        if (ProcessesAudio()) resetDone = false;
        return RenderRegions(job);
    } catch (...) {
        // Out of memory for the render's buffers, or whatever the caller's job throws: a failed render.
        return false;
    }
}

std::vector<Region::SampleRange> ElementImpl::GetRegionRenderRanges(const std::shared_ptr<Region>& region,
                                                                    uint64_t totalLength) const {
    std::vector<Region::SampleRange> ranges;
    for (const auto& part : SplitRegion(region, GetRenderTail())) {
        // Each part's samples plus the margin its fades and transitions need, within the source.
        const RenderRange range =
            GetRegionRenderRange(*part, totalLength, sampleRate, ResolutionSeconds(*part, sampleRate));
        ranges.push_back(range.last < range.first ? Region::SampleRange{}
                                                  : Region::SampleRange{static_cast<uint64_t>(range.first),
                                                                        static_cast<uint64_t>(range.last)});
    }
    return ranges;
}

bool ElementImpl::RenderRegions(RenderJob& job) {
    uint32_t value = 0;
    uint32_t count = 0;
    job.GetRegionInfo(value, count);
    if (count == 0) return true;
    const std::shared_ptr<Region> region = job.GetRegion();
    if (region == nullptr || !region->HasEdgeLoops()) return false;

    const std::vector<std::shared_ptr<Region>> parts = SplitRegion(region, GetRenderTail());
    const auto m = static_cast<uint64_t>(parts.size());
    std::vector<uint64_t> cumulative{0};
    for (const auto& part : parts)
        cumulative.push_back(cumulative.back() + part->GetSampleCount());
    const uint64_t latency = GetLatency(0);
    const double total = static_cast<double>(latency * m + cumulative.back());
    const auto fraction = [total](uint64_t samples) {
        return total > 0.0 ? static_cast<float>(static_cast<double>(samples) / total) : 0.0f;
    };

    for (uint64_t i = 0; i < m; ++i) {
        if (i != 0) {
            if (ResetsFullyBetweenRegions()) {
                Reset();
            } else {
                ResetRebuffering();
            }
        }
        const String suffix = m >= 2 ? String(" (region %1/%2)")
                                           .ArgUInt(static_cast<unsigned>(i + 1))
                                           .ArgUInt(static_cast<unsigned>(m))
                                     : String("");
        if (!RenderRegion(job, *parts[i], fraction(cumulative[i] + latency * i),
                          fraction(cumulative[i + 1] + latency * (i + 1)), suffix))
            return false;
    }
    return true;
}

bool ElementImpl::RenderRegion(RenderJob& job, const Region& region, float progressFrom, float progressTo,
                               const String& statusSuffix) {
    const uint32_t channels = numChannels;
    const uint32_t maxBlock = std::max<uint32_t>(GetMaxBlockSize(), 1);
    const uint64_t totalLength = job.GetTotalLength();
    const bool writes = WritesOutput();

    // 1. The range, and the fades at its edges.
    const double resolution = ResolutionSeconds(region, sampleRate);
    const Region::SampleRange samples = region.GetSampleRange();
    int64_t first = static_cast<int64_t>(samples.first);
    int64_t last = static_cast<int64_t>(samples.last);
    if (writes) {
        const RenderRange range = GetRegionRenderRange(region, totalLength, sampleRate, resolution);
        first = range.first;
        last = range.last;
    }
    const uint64_t n = last >= first ? static_cast<uint64_t>(last - first + 1) : 0;
    uint64_t fade = writes ? std::min(n / 2, static_cast<uint64_t>(FadeTimeSamples(region, sampleRate))) : 0;

    // 2. Mode: a region that leaves frequencies out keeps them from the source, by frequency alone for a
    // rectangle, by time and frequency for any other shape.
    const bool needsCrossover = writes && !region.CoversAllFrequencies(sampleRate);
    const bool polygon = writes && !region.IsRectangle();
    const uint32_t elementLatency = GetLatency(0);

    // 3. The split and rejoin; the filterbank's mask does the fading of a polygon's edges.
    std::unique_ptr<RegionSplit> split;
    if (needsCrossover || polygon) {
        job.SetStatusText("Initializing crossover");
        split =
            MakeSplit(region, polygon, {channels, sampleRate, maxBlock, elementLatency, resolution, first});
        if (polygon) fade = 0;
    }

    // 4. The unprocessed source under the two fades.
    MultichannelSampleBuffer fadeIn(channels, static_cast<uint32_t>(fade));
    MultichannelSampleBuffer fadeOut(channels, static_cast<uint32_t>(fade));
    std::vector<float*> pointers(std::max<uint32_t>(channels, 1));
    if (fade != 0) {
        Offset(fadeIn, 0, pointers);
        if (!job.ReadInput(static_cast<uint64_t>(first), static_cast<uint32_t>(fade), pointers.data()))
            return false;
        Offset(fadeOut, 0, pointers);
        if (!job.ReadInput(static_cast<uint64_t>(last) + 1 - fade, static_cast<uint32_t>(fade),
                           pointers.data()))
            return false;
    }
    const bool fadesIn = first > 0;
    const bool fadesOut = static_cast<uint64_t>(last) + 1 < totalLength;

    // 5. Steps of at most one block, until the range and the latency are through.
    job.SetStatusText((String("Running %1%2").Arg(name).Arg(statusSuffix)).CStr());
    // The output lags the element's input by the split's latency and the element's.
    const uint64_t latency = uint64_t{split ? split->GetLatency() : 0} + elementLatency;
    const uint64_t owedTotal = n + latency;
    const uint64_t steps = (owedTotal + maxBlock - 1) / maxBlock;
    const float span = progressTo < progressFrom ? 0.0f : progressTo - progressFrom;

    ReadaheadCache cache(job, channels, totalLength);
    MultichannelSampleBuffer block(channels, maxBlock);
    MultichannelSampleBuffer renderInput(job.WantsRenderInput() ? channels : 0, maxBlock);
    std::vector<float*> blockPointers(std::max<uint32_t>(channels, 1));
    Offset(block, 0, blockPointers);

    uint64_t processed = 0;  // frames given to the element so far
    // Steps of a block make `steps` steps; the shorter steps an element may ask for take more, and the
    // render goes on until every owed frame is through rather than stop short of the range's end.
    for (uint64_t s = 0; processed < owedTotal; ++s) {
        const float done = s < steps ? static_cast<float>(s) / static_cast<float>(steps) : 1.0f;
        job.SetProgress(progressFrom + done * span);
        if (job.IsCancelled()) return false;

        // 6. Input: the range's frames of this step; beyond the range, silence that flushes the latency.
        const uint64_t position = static_cast<uint64_t>(first) + processed;
        const uint64_t inRange = processed < n ? std::min<uint64_t>(maxBlock, n - processed) : 0;
        const auto readFrames = static_cast<uint32_t>(inRange);
        uint64_t stepFrames = std::min<uint64_t>(maxBlock, owedTotal - processed);
        if (const uint32_t wanted = ComputeRenderStepFrames(); wanted != 0)
            stepFrames = std::min<uint64_t>(wanted, maxBlock);
        stepFrames = std::max<uint64_t>(stepFrames, readFrames);
        const auto frames = static_cast<uint32_t>(stepFrames);
        if (readFrames != 0 && !cache.Read(position, readFrames, blockPointers.data())) return false;
        for (uint32_t c = 0; c < channels; ++c)
            std::fill(block.GetChannel(c) + readFrames, block.GetChannel(c) + frames, 0.0f);

        if (renderInput.GetNumChannels() != 0) {
            job.GetRenderInput(renderInput, position, frames);
            InspectRenderInput({channels, frames, const_cast<float**>(renderInput.GetPointers())});
        }
        if (split) split->Split(frames, blockPointers.data());
        Process(frames, blockPointers.data());
        if (split) split->Rejoin(frames, blockPointers.data());

        // Output: skip what is still latency, crossfade the edges with the source, write the range's part.
        const uint64_t skip = processed < latency ? std::min<uint64_t>(latency - processed, frames) : 0;
        const uint64_t outFirst = processed + skip - latency;  // range frame of the first frame kept
        const uint64_t outCount = std::min<uint64_t>(frames - skip, n > outFirst ? n - outFirst : 0);
        processed += frames;
        if (outCount == 0) continue;
        for (uint32_t c = 0; c < channels; ++c) {
            float* out = block.GetChannel(c) + skip;
            for (uint64_t i = 0; i < outCount; ++i) {
                const uint64_t l = outFirst + i;
                const double half = static_cast<double>(l) + 0.5;
                if (fadesIn && l < fade) {
                    const double w =
                        0.5 + 0.5 * std::cos(std::numbers::pi * half / static_cast<double>(fade));
                    out[i] += static_cast<float>((fadeIn.GetChannel(c)[l] - out[i]) * w);
                } else if (fadesOut && l >= n - fade) {
                    const uint64_t k = l - (n - fade);
                    const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * (static_cast<double>(k) + 0.5) /
                                                          static_cast<double>(fade));
                    out[i] += static_cast<float>((fadeOut.GetChannel(c)[k] - out[i]) * w);
                }
            }
        }
        if (writes) {
            Offset(block, static_cast<uint32_t>(skip), pointers);
            if (!job.WriteOutput(static_cast<uint64_t>(first) + outFirst, static_cast<uint32_t>(outCount),
                                 pointers.data()))
                return false;
        }
    }

    // 7.
    job.SetProgress(progressTo);
    return !job.IsCancelled();
}

}  // namespace DSP
