// The design aid's tool models over real windows: the window tree's rows for 2000 windows (pre-order and
// both maps; aim: under 20 ms, so nothing quadratic) and the property editor's rows for 10 windows holding
// 40 properties each (both columns collected and merged; aim: under 20 ms).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "design/property_editor/property_rows.h"
#include "design/aid/design_aid.h"
#include "design/window_tree/window_tree.h"
#include "design/window_tree/window_tree_rows.h"
#include "ui/widgets/lists/tree_list.h"
#include "properties/property_holder.h"
#include "properties/property_serializer.h"
#include "ui/core/window/design_interface.h"
#include "ui/core/window/window_test_support.h"

namespace {

// 2000 windows: 20 top-level windows, each with 9 children of 10 grandchildren ... 20 × (1 + 9 + 90) = 2000.
struct TwoThousandWindows : UI::Testing::FrameFixture {
    // The pointers are not kept; the benchmarks reach the windows again through the frame. A null
    // parent makes a window top-level.
    TwoThousandWindows() : FrameFixture({0, 799, 0, 399}) {
        for (int t = 0; t < 20; ++t) {
            auto* top = new UI::Window(frame.get(), nullptr, "top");
            for (int c = 0; c < 9; ++c) {
                auto* child = new UI::Window(frame.get(), top, "child");
                for (int g = 0; g < 10; ++g)
                    (void)new UI::Window(frame.get(), child, "leaf");
            }
        }
    }
};

// Gives each window a row number in pre-order and records it with its parent's row, as a rebuild
// of the rows would, but without any list widget.
void BM_WindowTreeRows2000(benchmark::State& state) {
    TwoThousandWindows t;
    std::vector<Tamsel::DesignInterface*> top;
    for (UI::Window* window : t.frame->GetTopLevelWindows())
        top.push_back(window->GetDesignInterface());
    // One map serves all iterations, so it is cleared at the start of each; otherwise rows of
    // earlier passes would still be in it.
    UI::WindowTreeRows::RowMap map;
    for (auto _ : state) {
        map.Clear();
        // Rows count from 1. The first top-level window gets row 1, its first child 2, that
        // child's leaves 3 to 12 and the next child 13; the second top-level window gets 101.
        uint32_t nextRow = 1;
        for (Tamsel::DesignInterface* object : UI::WindowTreeRows::PreOrder(top)) {
            // Pre-order visits a parent before its children, so the parent's row is already in the
            // map when a child looks it up.
            const uint32_t row = nextRow++;
            (void)map.Add(row, object, map.RowOf(object->GetParent()));
            benchmark::DoNotOptimize(UI::WindowTreeRows::RowColor(*object));
        }
    }
    // The map still holds the last pass here. A smaller tree would give a flattering time, so a
    // wrong count is reported as an error.
    if (map.Size() != 2000) state.SkipWithError("the tree did not hold 2000 rows");
}
BENCHMARK(BM_WindowTreeRows2000)->Unit(benchmark::kMillisecond);

// The whole tool: the tree list's nodes and row windows as well as the maps, rebuilt from the frame.
void BM_WindowTreeRebuild2000(benchmark::State& state) {
    TwoThousandWindows t;
    UI::Testing::FrameFixture aidFrame({0, 249, 0, 549});
    auto* aid = new UI::DesignAid(aidFrame.frame.get());
    UI::Testing::FrameFixture treeFrame({0, 649, 0, 399});
    // The tree takes the aid by reference, so the aid has to exist first. The measured windows
    // live in a third frame, which the aid is pointed at afterwards.
    auto* tree = new UI::WindowTree(treeFrame.frame.get(), *aid);
    aid->SetFrame(t.frame.get());
    // From the second pass on, the tree already holds rows, so the time includes replacing them.
    for (auto _ : state) tree->RebuildTree();
    if (tree->Rows().Size() != 2000) state.SkipWithError("the tree did not hold 2000 rows");
}
BENCHMARK(BM_WindowTreeRebuild2000)->Unit(benchmark::kMillisecond);

void BM_PropertyRowsTenWindows(benchmark::State& state) {
    Util::PropertySerializer serializer;
    (void)serializer.RegisterType<int>(
        "Number", [](const int& v) { return String::FromInt(v); },
        [](const String& s) {
            // Text that does not parse as an integer becomes an invalid value, not zero.
            const auto v = s.ToInt();
            return v ? checked_value<int>(*v) : checked_value<int>::Invalid();
        });
    // The holders own the properties and the second list only borrows them. Holding them by
    // unique_ptr keeps their addresses fixed while the vector grows.
    std::vector<std::unique_ptr<Util::PropertyHolder>> holders;
    std::vector<Util::PropertyHolder*> edited;
    for (int w = 0; w < 10; ++w) {
        holders.push_back(std::make_unique<Util::PropertyHolder>());
        // Even windows store p and odd ones 2p: P5 is 5 in half of them and 10 in the rest, so the
        // merge meets differing values. Only P0 is equal everywhere.
        for (int p = 0; p < 40; ++p)
            (void)holders.back()->AddProperty<int>(String("P") + String::FromInt(p), "Number",
                                                   p * (w % 2 + 1));
        edited.push_back(holders.back().get());
    }
    for (auto _ : state) {
        // One iteration covers both columns, so the reported time is for the pair. The 10 passed
        // to SharedRows equals the number of holders built above.
        for (const auto column : {UI::PropertyRows::Column::Serialized, UI::PropertyRows::Column::Live})
            benchmark::DoNotOptimize(UI::PropertyRows::SharedRows(
                UI::PropertyRows::CollectProperties(edited, column, serializer, nullptr), 10));
    }
}
BENCHMARK(BM_PropertyRowsTenWindows)->Unit(benchmark::kMillisecond);

}  // namespace
