// The product editor on the headless back end: one full frame (layout, paint of the whole editor and the
// present into the window; the GL square, measured by the visualization's own benchmark, hidden) at display
// scales 1 and 2; and the DSP frame's controller query that every mouse move makes.

#include <benchmark/benchmark.h>

#include <memory>

#include "editor/main/main_window.h"
#include "editor/shell/shell_test_support.h"
#include "editor/visualization/circle_visualization.h"

namespace {

struct EditorRig {
    explicit EditorRig(float scale) {
        window = std::make_unique<UI::MainWindow>(canvas, nullptr, UI::Point{0, 0}, &host,
                                                  UI::MainWindow::HostWindowSlot{});
        window->GetVisualization().Hide();
        auto* layer = dynamic_cast<UI::Native::LayerHostWindow*>(window->GetHostWindow());
        auto& system = platform.System();
        if (scale != 1.0f && layer != nullptr) {
            Windowing::Rect client = system.GetGeometry(layer->WindowId());
            client.width = static_cast<int32_t>(500 * scale);
            client.height = static_cast<int32_t>(400 * scale);
            system.SetDisplayScale(layer->WindowId(), scale);
            system.SetGeometry(layer->WindowId(), client);
            platform.Dispatch();
            layer->ApplyClientSize();
            window->GetDSPFrame().HandleScaleChange();
        }
        platform.Dispatch();
        window->GetDSPFrame().Paint(true);
    }
    ~EditorRig() { window.reset(); }

    UI::Testing::HeadlessPlatform platform;
    std::shared_ptr<UI::Canvas> canvas = std::make_shared<UI::Canvas>("TESSALY");
    UI::Testing::FakeEditorHost host;
    std::unique_ptr<UI::MainWindow> window;
};

void BM_EditorFrame(benchmark::State& state) {
    EditorRig rig(static_cast<float>(state.range(0)));
    UI::DSPFrame& frame = rig.window->GetDSPFrame();
    for (auto _ : state) {
        frame.Invalidate(nullptr, {0, 499, 0, 399}, true);
        // A layout pass as well: the root is dirtied as a resize would.
        rig.window->GetViewWindow()->GetRootView()->SetLayoutDirty();
        frame.Paint(true);
        rig.platform.Dispatch();
    }
}
BENCHMARK(BM_EditorFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ControllersPerMouseMove(benchmark::State& state) {
    EditorRig rig(1);
    UI::DSPFrame& frame = rig.window->GetDSPFrame();
    int32_t step = 0;
    for (auto _ : state) {
        // Across the pad, the readouts and the header, as a pointer crossing the editor would.
        const UI::Point p{(step * 37) % 500, (step * 53) % 400};
        ++step;
        benchmark::DoNotOptimize(frame.GetControllers(p));
    }
}
BENCHMARK(BM_ControllersPerMouseMove)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
