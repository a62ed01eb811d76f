// One batched palette announcement over a tree of 1000 windows that each re-read a named colour, as the
// palette editor's timer delivers it after a burst of edits.

#include <benchmark/benchmark.h>

#include "design/palette/palette_announcer.h"
#include "ui/core/window/window_test_support.h"

namespace {

// Re-reads its colour from the palette, as every palette-aware widget does in its hook.
class PaletteWindow : public UI::Window {
public:
    PaletteWindow(UI::Frame* frame, UI::Window* parent) : UI::Window(frame, parent, "Reader") {}
    void PaletteChanged() override {
        colour = GetFrame()->GetCanvas()->GetPalette().GetEntry("SliderColor").value_or(colour);
    }
    UI::Colour colour = 0;
};

void PaletteAnnouncement(benchmark::State& state) {
    UI::Testing::FrameFixture fixture({0, 499, 0, 399});
    auto* root = new PaletteWindow(fixture.frame.get(), nullptr);
    root->SetGeometry(0, 0, 500, 400);
    fixture.frame->SetRootWindow(root);
    // 999 windows below the root: 37 panels of 26 controls each, plus the panels themselves.
    int made = 1;
    for (int panel = 0; made < 1000; ++panel) {
        auto* group = new PaletteWindow(fixture.frame.get(), root);
        group->SetGeometry((panel % 5) * 100, (panel / 5 % 2) * 200, 100, 200);
        ++made;
        for (int i = 0; i < 26 && made < 1000; ++i, ++made) {
            auto* control = new PaletteWindow(fixture.frame.get(), group);
            control->SetGeometry((i % 4) * 24, (i / 4) * 28, 24, 28);
        }
    }
    UI::PaletteAnnouncer announcer(*fixture.canvas);
    UI::Colour next = 0xFF000000u;
    for (auto _ : state) {
        fixture.canvas->GetPalette().colours["SliderColor"] = ++next;
        announcer.MarkChanged();
        announcer.Tick();
    }
    benchmark::DoNotOptimize(root->colour);
}
BENCHMARK(PaletteAnnouncement)->Unit(benchmark::kMicrosecond);

}  // namespace
