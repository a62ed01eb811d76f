// Painting flex views through their drawing contexts: a 501-view tree (20 rows of 24 bordered boxes under
// one column) at display scale 2 into a 1000 x 800 surface, each view drawn by its backing window; and the
// surface set-up that every backing window's paint pays once.

#include <benchmark/benchmark.h>

#include <memory>

#include "ui/core/window/window.h"
#include "ui/native/draw/memory_draw_context.h"
#include "views/core/flex.h"
#include "views/core/view.h"
#include "views/draw/draw_context.h"

namespace {

using Plexa::View;

class Box : public View {
public:
    using View::View;
    void Draw(const Plexa::RectF& bounds, Plexa::DrawContext& dc) override {
        dc.fillColor = {0.3f, 0.5f, 0.8f, 1};
        dc.FillRect(bounds);
        dc.strokeColor = {0.1f, 0.1f, 0.1f, 1};
        dc.StrokeRect(bounds);
    }
};

struct Tree {
    Tree() {
        screen.SetSize(UI::Size{1000, 800}, 2);
        root->GetFlex().SetFlexDirection(Plexa::FlexDirection::Column);
        for (int r = 0; r < 20; ++r) {
            auto row = View::Make<Box>();
            row->GetFlex().SetFlexGrow(1);
            row->GetFlex().SetPadding(Plexa::FlexEdge::All, 2);
            root->AddChild(row);
            for (int i = 0; i < 24; ++i) {
                auto leaf = View::Make<Box>();
                leaf->GetFlex().SetFlexGrow(1);
                row->AddChild(leaf);
            }
        }
        root->VisitHierarchy([](const std::shared_ptr<View>& v) { v->Layout(); });
    }
    UI::OffscreenMemoryDrawContext screen{"bench"};
    std::shared_ptr<View> root = View::Make<Box>(Plexa::RectF{{0, 0}, {1000, 800}});
};

void BM_PaintTreeAtScale2(benchmark::State& state) {
    Tree tree;
    for (auto _ : state) {
        UI::DrawWindow(tree.screen, &tree.root->GetBackingWindow());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintTreeAtScale2)->Unit(benchmark::kMillisecond);

void BM_DrawContextSetUp(benchmark::State& state) {
    UI::OffscreenMemoryDrawContext screen{"bench"};
    screen.SetSize(UI::Size{1000, 800}, 2);
    for (auto _ : state) {
        Tamsel::DrawContext dc(screen);
        benchmark::DoNotOptimize(dc.GetCanvas());
    }
}
BENCHMARK(BM_DrawContextSetUp)->Unit(benchmark::kMicrosecond);

}  // namespace
