// Live design over 1000 windows: the hit test under the pointer (aim: under 0.1 ms) and one overlay paint
// with all of them selected (aim: under 2 ms).

#include <benchmark/benchmark.h>

#include <memory>

#include "design/live/design_settings.h"
#include "design/live/live_design.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/memory_draw_context.h"

namespace {

// 40 × 25 windows of 20 × 16 under one root, in an 800 × 400 frame whose live design is on.
struct ThousandWindows : UI::Testing::FrameFixture {
    ThousandWindows() : FrameFixture({0, 799, 0, 399}) {
        Util::ConfigFile store(String(UI::DesignSettings::kKey));
        (void)store.SetBool(String(UI::DesignSettings::kRuntimeDesignEnable), true);
        frame->SetDesign(std::make_unique<UI::LiveDesign>(frame.get(), UI::DesignAidProvider{}));
        host.shown = true;
        canvas->design.toggled = true;
        Design().UpdateActiveState();
        root = new UI::Window(frame.get(), nullptr, "root");
        root->SetGeometry(0, 0, 800, 400);
        for (int i = 0; i < 1000; ++i) {
            auto* w = new UI::Window(frame.get(), root, "w");
            w->SetGeometry((i % 40) * 20, (i / 40) * 16, 20, 16);
        }
    }
    UI::LiveDesign& Design() { return static_cast<UI::LiveDesign&>(frame->GetDesign()); }
    UI::Window* root = nullptr;
};

void BM_HitTestThousandWindows(benchmark::State& state) {
    ThousandWindows t;
    if (!t.Design().IsActive()) state.SkipWithError("live design did not turn on");
    // The middle of the tree: half the children are tried before the hit.
    const UI::Point p{410, 200};
    for (auto _ : state) benchmark::DoNotOptimize(t.Design().HitTest(p));
}
BENCHMARK(BM_HitTestThousandWindows)->Unit(benchmark::kMicrosecond);

void BM_OverlayPaintThousandSelected(benchmark::State& state) {
    ThousandWindows t;
    if (!t.Design().IsActive()) state.SkipWithError("live design did not turn on");
    for (UI::Window* w : t.root->GetChildren()) t.Design().AddToSelection(w->GetDesignInterface(), true);
    t.Design().guides[0] = {100, 300, 500};
    t.Design().guides[1] = {50, 250};
    UI::OffscreenMemoryDrawContext dc("Bench");
    dc.SetSize({800, 400}, 1.0f);
    for (auto _ : state) {
        t.Design().DrawOverlay(dc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OverlayPaintThousandSelected)->Unit(benchmark::kMicrosecond);

}  // namespace
