// Repaint and mouse-routing cost of a window tree of the editor's size: 200 windows in a 500 x 400 frame,
// each filling its rect, painted into a memory context at display scales 1 and 2.

#include <benchmark/benchmark.h>

#include <random>

#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/memory_draw_context.h"

namespace {

using UI::Testing::FrameFixture;

struct Tree : FrameFixture {
    UI::OffscreenMemoryDrawContext screen{"screen"};

    explicit Tree(float scale) : FrameFixture({0, 499, 0, 399}) {
        host.scale = scale;
        frame->AttachToHost(nullptr, nullptr);
        frame->AttachToHost(native, &screen);
        frame->pointerInside = true;
        UI::Window* root = Make(nullptr, "root", {0, 499, 0, 399});
        frame->SetRootWindow(root);
        // Ten panels of nineteen controls each: 200 windows with the root, a few deep, overlapping a little.
        for (int panel = 0; panel < 10; ++panel) {
            const int x = (panel % 5) * 100, y = (panel / 5) * 200;
            UI::Testing::ProbeWindow* group = Make(root, "panel", {x, x + 99, y, y + 199});
            group->color = 0x202020 + static_cast<uint32_t>(panel);
            for (int i = 0; i < 19; ++i) {
                const int cx = (i % 4) * 24, cy = (i / 4) * 38;
                UI::Testing::ProbeWindow* control = Make(group, "control", {cx, cx + 29, cy, cy + 39});
                control->color = 0x406080 + static_cast<uint32_t>(i);
                control->wantsAllMouseMoves = i % 3 == 0;
                if (i % 5 == 0) control->SetOwnAlpha(160);
            }
        }
        frame->Paint(true);
    }
};

void FullRepaint(benchmark::State& state) {
    Tree tree(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        tree.frame->Invalidate(nullptr, tree.frame->GetFrameRect(), false);
        tree.frame->Paint(true);
    }
}
BENCHMARK(FullRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void SmallRepaint(benchmark::State& state) {
    Tree tree(static_cast<float>(state.range(0)));
    int step = 0;
    for (auto _ : state) {
        const int x = (step * 37) % 480, y = (step * 53) % 380;
        ++step;
        tree.frame->Invalidate(nullptr, {x, x + 19, y, y + 19}, false);
        tree.frame->Paint(true);
    }
}
BENCHMARK(SmallRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Moves (hover, the cursor walk) and clicks at seeded random points; nothing takes the events, so every
// walk goes all the way up.
void MouseRouting(benchmark::State& state) {
    Tree tree(1.0f);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, 499), y(0, 399);
    const int type = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(tree.frame->HandleMouse(type, {x(random), y(random)}, 0));
}
BENCHMARK(MouseRouting)->Arg(UI::MouseEvent::kMove)->Arg(UI::MouseEvent::kLeftDown)->Unit(benchmark::kMicrosecond);

}  // namespace
