// Layout of a 500-node view tree: 50 rows of 9 measured leaves under one column, from a freshly built tree
// and again after one leaf's content changed.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "platform/flexlayout/flex_node.h"

namespace {

using Platform::FlexLayout::kUndefinedLength;
using Platform::FlexLayout::Length;
using Platform::FlexLayout::Node;
using Platform::FlexLayout::Size;
using Platform::FlexLayout::SizeStyle;

constexpr int kRows = 50;
constexpr int kLeavesPerRow = 9;

// Ignores the constraints it is given and returns the Size behind the node's context, so a leaf's
// content changes by writing to that Size.
Size MeasureText(void* context, float, YGMeasureMode, float, YGMeasureMode) noexcept {
    return *static_cast<Size*>(context);
}

struct Tree {
    Tree() {
        root.SetFlexDirection(YGFlexDirectionColumn);
        // Sized in full before any leaf exists: each leaf keeps a pointer into this vector, and
        // growing it later would leave those pointers dangling.
        sizes.resize(kRows * kLeavesPerRow);
        for (int r = 0; r < kRows; ++r) {
            Node& row = *nodes.emplace_back(std::make_unique<Node>());
            row.SetEdge(Platform::FlexLayout::EdgeStyle::Padding, YGEdgeAll, Length::Points(2));
            root.InsertChild(row, root.ChildCount());
            for (int i = 0; i < kLeavesPerRow; ++i) {
                Size& size = sizes[r * kLeavesPerRow + i];
                size = {20.0f + static_cast<float>(i), 12.0f};
                Node& leaf = *nodes.emplace_back(std::make_unique<Node>(&size));
                leaf.SetMeasureFunction(&MeasureText);
                // Leaves 0, 3 and 6 of each row grow, so every row also has spare width to hand
                // out.
                if (i % 3 == 0) leaf.SetFlexGrow(1);
                row.InsertChild(leaf, row.ChildCount());
            }
        }
    }

    Node root;
    std::vector<Size> sizes;
    std::vector<std::unique_ptr<Node>> nodes;  // after root: freed first
};

void BM_LayoutFromClean(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<Tree>();
        state.ResumeTiming();
        // Width is fixed at 800 and height left open, so the rows determine it.
        tree->root.CalculateLayout(800, kUndefinedLength);
        benchmark::DoNotOptimize(tree->root.Layout());
        state.PauseTiming();
        // Freed while the clock is stopped; left to the end of the scope, the teardown would be
        // timed.
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayoutFromClean)->Unit(benchmark::kMicrosecond);

void BM_LayoutAfterOneLeafChanged(benchmark::State& state) {
    Tree tree;
    tree.root.CalculateLayout(800, kUndefinedLength);
    // Each row adds ten nodes, itself and then its nine leaves. Row 25 is therefore at 250 and
    // index 254 is its leaf 3, one of those that grow.
    Node& leaf = *tree.nodes[kRows / 2 * (kLeavesPerRow + 1) + 4];
    auto* size = static_cast<Size*>(leaf.Context());
    for (auto _ : state) {
        // Starts at 23, then alternates between 24 and 31, so every pass brings a real change of
        // width.
        size->width = size->width == 24.0f ? 31.0f : 24.0f;
        // The write above goes through a plain pointer the tree cannot notice; without this call
        // the earlier measurement could be reused.
        leaf.MarkDirty();
        tree.root.CalculateLayout(800, kUndefinedLength);
        benchmark::DoNotOptimize(tree.root.Layout());
    }
}
BENCHMARK(BM_LayoutAfterOneLeafChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
