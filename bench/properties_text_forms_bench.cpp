// Reading property value texts: a layout or stylesheet load parses one text per property, on the UI thread.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/png/png_codec.h"
#include "properties/text_forms/color_text.h"
#include "properties/text_forms/flex_text.h"
#include "properties/text_forms/geometry_text.h"
#include "properties/text_forms/image.h"
#include "properties/text_forms/typeface_text.h"

namespace {

// Each benchmark prepares its input once and then times a single conversion or load per iteration,
// handing the result to DoNotOptimize so that the call is not removed as unused. Four of them
// parse a text, one writes a typeface back to text, and the last fetches an image that has already
// been loaded.
void ReadTypeface(benchmark::State& state) {
    const String text("italic bold 12.0pt \"UI/Roboto-Regular.ttf\" sans-serif");
    for (auto _ : state)
        benchmark::DoNotOptimize(Plexa::TypefaceFromText(text));
}
BENCHMARK(ReadTypeface);

// This typeface is bold but not italic and names no fallback family, so it is not the exact
// reverse of ReadTypeface.
void WriteTypeface(benchmark::State& state) {
    const Plexa::Typeface typeface(Plexa::FontResource{"UI/Roboto-Regular.ttf"}, 12.0f,
                                   Plexa::FontWeight::Bold);
    for (auto _ : state)
        benchmark::DoNotOptimize(Plexa::TypefaceToText(typeface));
}
BENCHMARK(WriteTypeface);

// The text mixes named edges with bare values, and pixels with a percentage and auto.
void ReadFlexEdgeValues(benchmark::State& state) {
    const std::string text("top(10px) 2px 5% left(auto)");
    for (auto _ : state)
        benchmark::DoNotOptimize(Plexa::FlexEdgeValuesFromText(text));
}
BENCHMARK(ReadFlexEdgeValues);

void ReadColor(benchmark::State& state) {
    const std::string text("#ff8000 0.5");
    for (auto _ : state)
        benchmark::DoNotOptimize(Plexa::ColorFromText(text));
}
BENCHMARK(ReadColor);

// Six decimals is how std::to_string prints a float, so the parser reads more digits than the
// values need.
void ReadRect(benchmark::State& state) {
    const std::string text("10.000000 20.000000 300.000000 40.000000");
    for (auto _ : state)
        benchmark::DoNotOptimize(Plexa::RectFromText(text));
}
BENCHMARK(ReadRect);

// A layout names the same pictures many times: every load after the first is a cache hit per scale.
void LoadCachedImage(benchmark::State& state) {
    const std::vector<unsigned char> png =
        Platform::Png::WriteArgb(std::vector<uint32_t>(16 * 16, 0xC8C8C8C8), 16, 16, true)
            .value_or(std::vector<unsigned char>{});
    // The loader ignores the requested name and returns a view into png, which therefore has to
    // outlive every Load call.
    const Plexa::ResourceLoader loader = [&](std::string) { return std::span<const unsigned char>(png); };
    // This untimed first load fills the cache; if it yields no picture, the benchmark reports an
    // error and the timed loop does not run.
    if (!Plexa::Image::Load("UI/png/bench.png", loader)) state.SkipWithError("no picture");
    for (auto _ : state)
        benchmark::DoNotOptimize(Plexa::Image::Load("UI/png/bench.png", loader));
}
BENCHMARK(LoadCachedImage);

}  // namespace
