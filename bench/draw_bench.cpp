// Pixel work of the drawing surfaces over a 1000 x 800 buffer, one frame's worth of each operation on one
// core, and decoding a 512 x 512 RGBA sprite.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/png/png_codec.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/pixel_blit.h"
#include "ui/native/draw/pixel_primitives.h"
#include "ui/native/draw/png_codec.h"
#include "ui/native/draw/resample.h"

namespace {

// Times pixel operations on plain memory buffers, plus the decoding of one PNG sprite. Inputs are
// prepared before the timed loop, and each iteration then runs a single operation over the whole
// image and hands its result to DoNotOptimize, so the work counts as used. Destinations are not
// reset between iterations, so a blend works on its own earlier output. The width doubles as the
// row length, since the buffers have no padding between rows.
constexpr int32_t kWidth = 1000, kHeight = 800;

// The generator's sequence is fixed by the standard, so a seed gives the same pixels on every run.
// Alpha is random as well.
std::vector<uint32_t> RandomPixels(std::size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(count);
    for (auto& p : pixels)
        p = random();
    return pixels;
}

// Premultiplied sources: no channel above the alpha.
std::vector<uint32_t> Premultiplied(std::vector<uint32_t> pixels) {
    for (auto& p : pixels) {
        const uint32_t a = p >> 24;
        uint32_t q = a << 24;
        // A channel is at most 255, so channel * a / 255 never exceeds a: with a = 128, a channel
        // of 200 becomes 25600 / 255 = 100. The product also stays far inside 32 bits.
        for (int shift = 0; shift < 24; shift += 8)
            q |= (((p >> shift) & 0xFF) * a / 255) << shift;
        p = q;
    }
    return pixels;
}

// Describes a copy of the full image from corner to corner. The result only borrows both buffers,
// so they have to outlive the call and hold at least kWidth * kHeight pixels each.
UI::BlitArgs Whole(const std::vector<uint32_t>& source, std::vector<uint32_t>& destination) {
    return {source.data(),      kWidth, UI::Rect::FromXYWH(0, 0, kWidth, kHeight),
            destination.data(), kWidth, {0, 0}};
}

void FillBlend(benchmark::State& state) {
    std::vector<uint32_t> pixels(std::size_t(kWidth) * kHeight, 0xFF808080u);
    const UI::PixelTarget target{pixels.data(), kWidth, UI::Rect::FromXYWH(0, 0, kWidth, kHeight)};
    for (auto _ : state) {
        // The final argument is what separates this from FillOpaque, which passes 255 with the
        // same colour and area.
        UI::FillRectPixels(target, target.clip, 0xFF204060u, 100);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(FillBlend)->Unit(benchmark::kMillisecond);

void FillOpaque(benchmark::State& state) {
    std::vector<uint32_t> pixels(std::size_t(kWidth) * kHeight);
    const UI::PixelTarget target{pixels.data(), kWidth, UI::Rect::FromXYWH(0, 0, kWidth, kHeight)};
    for (auto _ : state) {
        UI::FillRectPixels(target, target.clip, 0xFF204060u, 255);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(FillOpaque)->Unit(benchmark::kMillisecond);

void BlendOverBlit(benchmark::State& state) {
    // The source keeps its raw random channels, which may exceed the alpha, unlike the input
    // prepared for BlitPremultiplied.
    const auto source = RandomPixels(std::size_t(kWidth) * kHeight, 1);
    auto destination = RandomPixels(source.size(), 2);
    for (auto _ : state) {
        UI::BlitOver(Whole(source, destination));
        benchmark::DoNotOptimize(destination.data());
    }
}
BENCHMARK(BlendOverBlit)->Unit(benchmark::kMillisecond);

void PremultipliedBlit(benchmark::State& state) {
    const auto source = Premultiplied(RandomPixels(std::size_t(kWidth) * kHeight, 3));
    auto destination = RandomPixels(source.size(), 4);
    for (auto _ : state) {
        UI::BlitPremultiplied(Whole(source, destination));
        benchmark::DoNotOptimize(destination.data());
    }
}
BENCHMARK(PremultipliedBlit)->Unit(benchmark::kMillisecond);

// Uses seeds 3 and 4 like PremultipliedBlit, so both start from identical pixels and their times
// compare the two routines alone.
void PremultipliedBlitScalar(benchmark::State& state) {
    const auto source = Premultiplied(RandomPixels(std::size_t(kWidth) * kHeight, 3));
    auto destination = RandomPixels(source.size(), 4);
    for (auto _ : state) {
        UI::Detail::BlitPremultipliedScalar(Whole(source, destination));
        benchmark::DoNotOptimize(destination.data());
    }
}
BENCHMARK(PremultipliedBlitScalar)->Unit(benchmark::kMillisecond);

void OpaqueBlendBlit(benchmark::State& state) {
    const auto source = RandomPixels(std::size_t(kWidth) * kHeight, 5);
    auto destination = RandomPixels(source.size(), 6);
    for (auto _ : state) {
        UI::BlitPixels(true, Whole(source, destination), 200);
        benchmark::DoNotOptimize(destination.data());
    }
}
BENCHMARK(OpaqueBlendBlit)->Unit(benchmark::kMillisecond);

// Shares seeds 5 and 6 and the value 200 with OpaqueBlendBlit; keep the two in step, or the
// comparison loses its meaning.
void OpaqueBlendBlitScalar(benchmark::State& state) {
    const auto source = RandomPixels(std::size_t(kWidth) * kHeight, 5);
    auto destination = RandomPixels(source.size(), 6);
    for (auto _ : state) {
        UI::Detail::BlitPixelsScalar(true, Whole(source, destination), 200);
        benchmark::DoNotOptimize(destination.data());
    }
}
BENCHMARK(OpaqueBlendBlitScalar)->Unit(benchmark::kMillisecond);

void BoxResampleHalf(benchmark::State& state) {
    // Twice the width and twice the height need four times the pixels: 2000 x 1600 = 3,200,000.
    // Each destination pixel therefore stands for a 2 x 2 block of the source.
    const auto source = RandomPixels(std::size_t(kWidth) * kHeight * 4, 7);
    std::vector<uint32_t> destination(std::size_t(kWidth) * kHeight);
    // The source side carries its own row length, 2 * kWidth, while the destination keeps kWidth.
    const UI::ResampleSide side{source.data(),
                                2 * kWidth,
                                {2 * kWidth, 2 * kHeight},
                                UI::Rect::FromXYWH(0, 0, 2 * kWidth, 2 * kHeight)};
    for (auto _ : state) {
        UI::ResampleBlit(side, destination.data(), kWidth, {kWidth, kHeight},
                         UI::Rect::FromXYWH(0, 0, kWidth, kHeight), std::nullopt, false, 255, 0);
        benchmark::DoNotOptimize(destination.data());
    }
}
BENCHMARK(BoxResampleHalf)->Unit(benchmark::kMillisecond);

// A 512 x 512 RGBA sprite: smooth gradients with a soft alpha edge, as the widget sprites are.
std::vector<uint8_t> SpritePng() {
    constexpr uint32_t side = 512;
    std::vector<uint32_t> pixels(side * side);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            // Alpha rises along the diagonal and reaches 255 at x + y = 510, so about half the
            // sprite is a soft ramp and the rest is opaque.
            const uint32_t alpha = std::min<uint32_t>(255, (x + y) / 2);
            // The divisors keep every channel within 8 bits, so none spills into its neighbour: x
            // / 2 ends at 255 and (x + y) / 4 at 1022 / 4 = 255. At x = 100, y = 60 the pixel has
            // alpha 80 and channels 50, 30 and 40.
            pixels[y * side + x] = alpha << 24 | (x / 2) << 16 | (y / 2) << 8 | ((x + y) / 4);
        }
    }
    // A failed encode yields an empty vector instead of an error; the benchmark's bytes counter
    // would then read 0.
    return Platform::Png::WriteArgb(pixels, side, side, true).value_or(std::vector<uint8_t>{});
}

void DecodeSprite(benchmark::State& state) {
    // Encoding happens once, outside the loop, so only decoding is timed.
    const auto bytes = SpritePng();
    for (auto _ : state)
        benchmark::DoNotOptimize(UI::DecodePNG(uint32_t(bytes.size()), bytes.data(), 0.0f));
    // Reports the compressed size, since the decoding time depends on it as well as on the pixel
    // count.
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(DecodeSprite)->Unit(benchmark::kMillisecond);

}  // namespace
