// The product's equalizer (two bands as a low and a high shelf, its 19 parameters) at 44.1 kHz, both bands
// active, one channel and two; beside it the heavier shape paths (saturating, brickwall) and the cost of one
// band design on the GUI side. Items are frames; "realtime" is audio seconds processed per CPU second.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/engines/equalizer/band_design.h"
#include "dsp/engines/equalizer/equalizer_iir.h"
#include "dsp/engines/equalizer/iir_design.h"
#include "dsp/framework/elements/element_host_test_support.h"

namespace {

using namespace DSP::Shared::EqualizerIIR;

constexpr float kRate = 44100.0f;
constexpr std::uint32_t kBlock = 512;

// The enumerators travel as benchmark arguments, so their order fixes the numbers in the report's
// "path" column: 0 shelves, 1 saturating, 2 brickwall.
enum class Path { kShelves, kSaturating, kBrickwall };

// Writes every setting as an audio-side parameter change, before the first block. Band 0 gets 200
// Hz and +4, band 1 gets 4000 Hz and -3; nonzero gains keep both shelves from being flat.
void SetUp(EqualizerIIR& eq, Path path) {
    const auto index = [&eq](BandParam kind, std::uint32_t band) { return eq.GetBandParamIndex(kind, band); };
    eq.SetBoolParamValue(DSP::kAudioSide, EqualizerIIR::kBypassIndex, false);
    for (std::uint32_t b = 0; b < 2; ++b) {
        eq.SetBoolParamValue(DSP::kAudioSide, index(BandParam::kEnable, b), true);
        eq.SetFloatParamValue(DSP::kAudioSide, index(BandParam::kQ, b), 12.0f);
        eq.SetFloatParamValue(DSP::kAudioSide, index(BandParam::kGain, b), b == 0 ? 4.0f : -3.0f);
    }
    eq.SetEnumParamValue(DSP::kAudioSide, index(BandParam::kShape, 0),
                         static_cast<unsigned>(Shape::kLowShelf));
    // Only band 1 changes shape on the brickwall path. Band 0 stays a low shelf, so that figure is
    // one shelf plus one brickwall, not two brickwalls.
    eq.SetEnumParamValue(
        DSP::kAudioSide, index(BandParam::kShape, 1),
        static_cast<unsigned>(path == Path::kBrickwall ? Shape::kBrickwallLowPass : Shape::kHighShelf));
    eq.SetFloatParamValue(DSP::kAudioSide, index(BandParam::kFrequency, 0), 200.0f);
    eq.SetFloatParamValue(DSP::kAudioSide, index(BandParam::kFrequency, 1), 4000.0f);
    // Saturation is added on top of the same two shelves, so the gap to the kShelves run at the
    // same channel count is what saturation costs.
    if (path == Path::kSaturating) {
        for (std::uint32_t b = 0; b < 2; ++b) {
            eq.SetBoolParamValue(DSP::kAudioSide, index(BandParam::kSaturationEnable, b), true);
            eq.SetFloatParamValue(DSP::kAudioSide, index(BandParam::kSaturationAmount, b), 2.0f);
        }
    }
}

void BM_Equalizer(benchmark::State& state) {
    const int channelCount = static_cast<int>(state.range(0));
    const int layout = channelCount == 1 ? 0 : 1;  // "Mono", "Stereo"
    const auto path = static_cast<Path>(state.range(1));
    DSP::TestElementHost host;
    Settings settings;
    // Must cover the band indices 0 and 1 that SetUp writes.
    settings.bandCount = 2;
    EqualizerIIR eq(&host, kRate, layout, settings);
    SetUp(eq, path);
    // The fixed seed gives each run the same noise, so timings of different runs compare like with
    // like.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<std::vector<float>> channels(static_cast<std::size_t>(channelCount),
                                             std::vector<float>(kBlock));
    for (auto& c : channels) {
        for (float& x : c)
            x = uniform(random);
    }
    // These pointers refer to the storage inside `channels`, whose vectors must not be resized
    // from here on.
    std::vector<float*> buffers;
    for (auto& c : channels)
        buffers.push_back(c.data());
    // Done ahead of the loop to keep that design work out of the timing.
    eq.Process(kBlock, buffers.data());  // the first block designs every band
    for (auto _ : state) {
        eq.Process(kBlock, buffers.data());
        benchmark::DoNotOptimize(channels[0][0]);
    }
    // Counts frames, not samples: a stereo block adds 512 items, just as a mono one does.
    state.SetItemsProcessed(state.iterations() * kBlock);
    // For example, 1000 iterations are 512000 frames or about 11.6 s of audio; done in 0.01 s of
    // CPU time, they report roughly 1161.
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Equalizer)
    ->ArgNames({"channels", "path"})
    ->Args({1, static_cast<int>(Path::kShelves)})
    ->Args({2, static_cast<int>(Path::kShelves)})
    ->Args({1, static_cast<int>(Path::kSaturating)})
    ->Args({1, static_cast<int>(Path::kBrickwall)});

// One band design as a GUI-side edit makes it, for the shapes of the product and the heaviest ones.
void BM_BandDesign(benchmark::State& state) {
    // Built once outside the loop, so the timing covers DesignBand alone.
    DSP::IIRDesign design(kRate);
    const BandRanges ranges{{0.2f, 12.0f}, {-30.0f, 15.0f}, {20.0f, 20000.0f}};
    DesignInputs inputs{100.0f, 100.0f, static_cast<std::uint32_t>(state.range(0)), 1000.0f, 6.0f, 5.0f};
    float gain = 0.0f;
    for (auto _ : state) {
        inputs.gain = gain;
        // Each call sees a different gain from the one before. The value climbs in steps of 0.25,
        // is used once at 10.25, then restarts at -10; quarters are exact in binary, so the sweep
        // does not drift.
        gain = gain > 10.0f ? -10.0f : gain + 0.25f;
        const CoefficientSet set = DesignBand(inputs, design, ranges);
        benchmark::DoNotOptimize(set.values[0]);
    }
}
BENCHMARK(BM_BandDesign)
    ->ArgName("shape")
    ->Arg(static_cast<int>(Shape::kLowShelf))
    ->Arg(static_cast<int>(Shape::kBell))
    ->Arg(static_cast<int>(Shape::kFlatHighPass))
    ->Arg(static_cast<int>(Shape::kBrickwallLowPass))
    ->Arg(static_cast<int>(Shape::kBandShelf));

}  // namespace
