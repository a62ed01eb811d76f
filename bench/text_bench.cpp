// Text of the classic widgets: measuring and drawing a 30-character label with the FreeType renderer (kind 4)
// and the AGG renderer (kind 2) at display scales 1 and 2, and a width-cache hit against measuring.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/fonts/test_fonts_test_support.h"
#include "platform/registry/scratch_hives.h"
#include "ui/native/text/font.h"
#include "ui/native/text/font_host_test_support.h"

namespace {

const String kLabel("Input Gain -12.5 dB  Mix 100 %");  // 30 characters

struct Setup {
    Setup() { Platform::Fonts::UseTestFontList(); }
    Platform::Registry::ScratchHives hives;
};

UI::FontDescription Label(int32_t kind) {
    UI::FontDescription d(String("DejaVu Sans"), 13.0f);
    d.rendererKind = kind;
    d.antialias = 1;
    return d;
}

// Arguments: renderer kind, display scale × 10.
void MeasureLabel(benchmark::State& state) {
    static Setup setup;
    UI::TestFontHost host;
    UI::FontDescription d = Label(static_cast<int32_t>(state.range(0)));
    UI::Font font(host, d);
    const float scale = static_cast<float>(state.range(1)) / 10.0f;
    for (auto _ : state)
        benchmark::DoNotOptimize(font.MeasureText(kLabel, scale));
}
BENCHMARK(MeasureLabel)->Args({4, 10})->Args({4, 20})->Args({2, 10})->Args({2, 20});

void DrawLabel(benchmark::State& state) {
    static Setup setup;
    UI::TestFontHost host;
    UI::FontDescription d = Label(static_cast<int32_t>(state.range(0)));
    UI::Font font(host, d);
    const float scale = static_cast<float>(state.range(1)) / 10.0f;
    std::vector<uint32_t> pixels(600 * 80, 0xFFF0F0F0);
    const UI::TextTarget target{pixels.data(), {600, 80}, 600, scale};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            font.DrawText({4, 4}, kLabel, 0xFF202020, 255, {0, 299, 0, 39}, target, 0, 0, UI::Rect{}));
    }
}
BENCHMARK(DrawLabel)->Args({4, 10})->Args({4, 20})->Args({2, 10})->Args({2, 20});

// GetStringWidth answered from the width cache; compare with MeasureLabel at scale 1.
void CachedWidth(benchmark::State& state) {
    static Setup setup;
    UI::TestFontHost host;
    host.widthCache = std::make_unique<UI::StringWidthCache>(FilePath("/nonexistent"), false);
    UI::FontDescription d = Label(static_cast<int32_t>(state.range(0)));
    UI::Font font(host, d);
    benchmark::DoNotOptimize(font.GetStringWidth(kLabel, 1.0f));
    for (auto _ : state)
        benchmark::DoNotOptimize(font.GetStringWidth(kLabel, 1.0f));
}
BENCHMARK(CachedWidth)->Arg(4)->Arg(2);

}  // namespace
