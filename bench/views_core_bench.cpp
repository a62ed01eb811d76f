// The layout pass of a 501-view tree (50 rows of 9 measured leaves under one column) as a paint runs it:
// every view's layout hook in pre-order, the boxes applied to frames and backing windows. Once after the
// root's width changed, once after one leaf's natural size changed.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "views/core/flex.h"
#include "views/core/view.h"

namespace {

using Plexa::View;

constexpr int kRows = 50;
constexpr int kLeavesPerRow = 9;

class Leaf : public View, public Plexa::HasIntrinsicSize<Leaf> {
public:
    using View::View;
};

struct Tree {
    Tree() {
        root->GetFlex().SetFlexDirection(Plexa::FlexDirection::Column);
        for (int r = 0; r < kRows; ++r) {
            auto row = View::Make<View>();
            row->GetFlex().SetPadding(Plexa::FlexEdge::All, 2);
            root->AddChild(row);
            for (int i = 0; i < kLeavesPerRow; ++i) {
                auto leaf = View::Make<Leaf>();
                leaf->SetIntrinsicSize({20.0f + static_cast<float>(i), 12.0f});
                if (i % 3 == 0) leaf->GetFlex().SetFlexGrow(1);
                row->AddChild(leaf);
                leaves.push_back(leaf);
            }
        }
        Paint();
    }
    // What the frame's pre-paint walk does: each view's hook, parents first.
    void Paint() {
        root->VisitHierarchy([](const std::shared_ptr<View>& v) { v->Layout(); });
    }

    std::shared_ptr<View> root = View::Make<View>(Plexa::RectF{{0, 0}, {800, 1000}});
    std::vector<std::shared_ptr<Leaf>> leaves;
};

void BM_LayoutPassAfterRootResize(benchmark::State& state) {
    Tree tree;
    for (auto _ : state) {
        tree.root->UpdateFrame([](Plexa::RectF& f) { f.size.width = f.size.width == 800 ? 801 : 800; });
        tree.Paint();
        benchmark::DoNotOptimize(tree.leaves.back()->GetFrame());
    }
}
BENCHMARK(BM_LayoutPassAfterRootResize)->Unit(benchmark::kMicrosecond);

void BM_LayoutPassAfterOneLeafChanged(benchmark::State& state) {
    Tree tree;
    Leaf& leaf = *tree.leaves[kRows / 2 * kLeavesPerRow + 4];
    for (auto _ : state) {
        leaf.SetIntrinsicSize({leaf.GetIntrinsicSize().width == 24.0f ? 31.0f : 24.0f, 12.0f});
        tree.Paint();
        benchmark::DoNotOptimize(leaf.GetFrame());
    }
}
BENCHMARK(BM_LayoutPassAfterOneLeafChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
