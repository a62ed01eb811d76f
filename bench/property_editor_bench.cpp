// The property editor window over real windows: both columns of its 96 rows rebuilt for 10 selected windows,
// each holding the window properties and 30 more (aim: under 20 ms).

#include <benchmark/benchmark.h>

#include <vector>

#include "design/aid/design_aid.h"
#include "design/property_editor/property_editor.h"
#include "ui/core/window/design_interface.h"
#include "ui/core/window/window_test_support.h"

namespace {

void BM_PropertyEditorRebuildTenWindows(benchmark::State& state) {
    UI::Testing::FrameFixture designed({0, 799, 0, 399});
    std::vector<Tamsel::DesignInterface*> selection;
    for (int w = 0; w < 10; ++w) {
        auto* window = new UI::Window(designed.frame.get(), nullptr, "w");
        for (int p = 0; p < 30; ++p)
            (void)window->AddProperty<String>(String("P") + String::FromInt(p), "String", String::FromInt(p * (w % 2 + 1)));
        selection.push_back(window->GetDesignInterface());
    }
    UI::Testing::FrameFixture aidFrame({0, 249, 0, 549});
    auto* aid = new UI::DesignAid(aidFrame.frame.get());
    UI::Testing::FrameFixture editorFrame({0, 599, 0, 799});
    auto* editor = new UI::PropertyEditor(editorFrame.frame.get(), *aid);
    editor->SetGeometry(0, 0, 600, 800);
    aid->SetSelection(selection);
    for (auto _ : state) editor->RefreshRows();
    if (editor->RowNames().size() < 30) state.SkipWithError("the rows were not shared by all ten windows");
}
BENCHMARK(BM_PropertyEditorRebuildTenWindows)->Unit(benchmark::kMillisecond);

}  // namespace
