// The basic widgets' hot paths: breaking a 2000-character text into lines with a warm width cache (aim:
// under 1 ms), and painting 200 text windows into a memory context at display scale 2 (aim: under 4 ms).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/text/font.h"
#include "ui/widgets/basic/multi_text.h"
#include "ui/widgets/basic/text.h"

namespace {

// A canvas with its string-width cache on (the editor's), over the fixture's scripted platform.
struct Texts : UI::Testing::FrameFixture {
    std::shared_ptr<UI::Canvas> cached;
    std::unique_ptr<UI::Frame> cachedFrame;

    Texts() : FrameFixture({0, 499, 0, 399}) {
        UI::StringWidthCacheOptions options;
        options.enabled = true;
        cached = std::make_shared<UI::Canvas>("Bench", 1, String(), String("UI/Layout"), false, options);
        // The pinned file: the width cache keeps only fonts that name their file.
        UI::FontDescription roboto(String("Roboto"), 12.0f);
        roboto.fontFile = FilePath(VN_ROBOTO_TTF);
        cached->SetFont(0, std::make_shared<UI::Font>(*cached, roboto));
        cachedFrame = std::make_unique<UI::Frame>(cached.get(), UI::Point{0, 0}, UI::Rect{0, 499, 0, 399});
    }
};

std::string Paragraph(std::size_t characters) {
    const std::string words = "Gain cutoff resonance 3.5 dB feedback\tmix width ";
    std::string text;
    while (text.size() < characters) text += words;
    text.resize(characters);
    return text;
}

void BM_BreakTwoThousandCharacters(benchmark::State& state) {
    Texts texts;
    UI::Text measurer(texts.cachedFrame.get(), nullptr, "measure", "");
    const String text(Paragraph(2000));
    const auto measure = [&measurer](const String& s) { return measurer.MeasureString(s); };
    (void)UI::BreakTextLines(text, 180, false, measure);  // warms the width cache
    for (auto _ : state) benchmark::DoNotOptimize(UI::BreakTextLines(text, 180, false, measure));
}
BENCHMARK(BM_BreakTwoThousandCharacters)->Unit(benchmark::kMicrosecond);

void BM_PaintTwoHundredTextsAtScaleTwo(benchmark::State& state) {
    Texts texts;
    std::vector<std::unique_ptr<UI::Text>> labels;
    for (int i = 0; i < 200; ++i) {
        labels.push_back(std::make_unique<UI::Text>(texts.cachedFrame.get(), nullptr, "label",
                                                    String::FromInt(i) + String(" Gain -3.5 dB"),
                                                    checked_value<uint32_t>::Invalid(0),
                                                    UI::Point{(i % 5) * 100, (i / 5) * 10}));
    }
    UI::OffscreenMemoryDrawContext screen("screen");
    screen.SetSize({500, 400}, 2.0f);
    for (auto _ : state) {
        for (const auto& label : labels) UI::DrawWindow(screen, label.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintTwoHundredTextsAtScaleTwo)->Unit(benchmark::kMillisecond);

}  // namespace
