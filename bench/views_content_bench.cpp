// Labels of the flex toolkit: 200 labels in a 1000 x 800 surface at display scale 2, each measured and
// drawn with its text cut at the end to fit 80 units, as a page of truncated readouts repaints.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/test_fonts_test_support.h"
#include "ui/native/draw/memory_draw_context.h"
#include "views/content/label.h"
#include "views/draw/draw_context.h"

namespace {

using Plexa::Primitive::Label;

struct Page {
    Page() {
        Platform::Fonts::UseTestFontList();
        screen.SetSize(UI::Size{1000, 800}, 2);
        for (int i = 0; i < 200; ++i) {
            auto label = Plexa::View::Make<Label>(Plexa::RectF{{0, 0}, {80, 16}});
            label->SetText("Parameter " + std::to_string(i) + ": a long description that does not fit");
            label->SetAlignment(Plexa::TextAlignment::Left);
            label->SetTruncation(Plexa::TextTruncationMode::EllipsizeEnd);
            labels.push_back(std::move(label));
        }
    }
    UI::OffscreenMemoryDrawContext screen{"bench"};
    std::vector<std::shared_ptr<Label>> labels;
};

void BM_TwoHundredTruncatedLabelsAtScale2(benchmark::State& state) {
    Page page;
    Plexa::Geometry::SizeType<float> measured{};
    for (auto _ : state) {
        Tamsel::DrawContext dc(page.screen);
        for (const auto& label : page.labels) {
            measured = label->MeasureContent(0, YGMeasureModeUndefined, 0, YGMeasureModeUndefined);
            label->Draw(label->GetBounds(), dc);
        }
        benchmark::DoNotOptimize(measured);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TwoHundredTruncatedLabelsAtScale2)->Unit(benchmark::kMillisecond);

}  // namespace
