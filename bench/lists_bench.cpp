// The list widgets' hot paths: rebuilding the rows of a 5000-node tree list under a text filter (aim: under
// 20 ms), and painting a list box holding 1000 rows into a memory context at display scale 2 (aim: under
// 4 ms).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/text/font.h"
#include "ui/widgets/factories/widget_factories.h"
#include "ui/widgets/lists/list_box.h"
#include "ui/widgets/lists/tree_list.h"

namespace {

struct Lists : UI::Testing::FrameFixture {
    Lists() : FrameFixture({0, 699, 0, 499}) {
        UI::FillStandardWidgetFactories(canvas->GetWidgetFactories());
        UI::FontDescription roboto(String("Roboto"), 10.0f);
        roboto.fontFile = FilePath(VN_ROBOTO_TTF);
        canvas->SetFont(0, std::make_shared<UI::Font>(*canvas, roboto));
    }
};

// 50 groups of 10 sections of 9 leaves (5000 nodes), every group and section expanded; the filter matches
// one leaf name in nine, so the whole tree is searched and about a fifth of it (1050 rows) listed.
void BM_TreeListRebuildFiveThousandNodesFiltered(benchmark::State& state) {
    Lists lists;
    UI::TreeList tree(lists.frame.get(), nullptr, "Tree");
    tree.SetSize(600, 400);
    std::vector<std::unique_ptr<UI::Window>> objects;
    const auto object = [&](const String& name) {
        objects.push_back(std::make_unique<UI::Window>(lists.frame.get(), nullptr, name));
        return objects.back()->GetDesignInterface();
    };
    for (int g = 0; g < 50; ++g) {
        auto* group = object("group");
        (void)tree.AddItem(String("Group ") + String::FromInt(g), nullptr, group);
        for (int s = 0; s < 10; ++s) {
            auto* section = object("section");
            (void)tree.AddItem(String("Section ") + String::FromInt(s), group, section);
            for (int l = 0; l < 9; ++l)
                (void)tree.AddItem(String(l == 4 ? "Gain Knob " : "Meter ") + String::FromInt(l), section, object("leaf"));
        }
    }
    for (const auto& node : tree.CollectAllNodes()) node->collapsed = false;
    tree.SetFilterText("gain");
    for (auto _ : state) {
        tree.Rebuild();
        benchmark::ClobberMemory();
    }
    state.counters["listed"] = double(tree.CollectVisibleNodes().size());
}
BENCHMARK(BM_TreeListRebuildFiveThousandNodesFiltered)->Unit(benchmark::kMillisecond);

void BM_PaintListBoxOfThousandRowsAtScaleTwo(benchmark::State& state) {
    Lists lists;
    UI::ListBox list(lists.frame.get(), nullptr, "List");
    for (int i = 0; i < 1000; ++i) list.AddItem(String("Entry ") + String::FromInt(i));
    list.SelectIndex(3);
    list.items[5]->swatchColour = 0x80102030u;
    UI::OffscreenMemoryDrawContext screen("screen");
    screen.SetSize({list.Width(), list.Height()}, 2.0f);
    for (auto _ : state) {
        UI::DrawWindow(screen, &list);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintListBoxOfThousandRowsAtScaleTwo)->Unit(benchmark::kMillisecond);

}  // namespace
