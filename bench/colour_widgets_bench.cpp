// Repaints of the colour picker's gradients at display scale 2: the 290 x 290 colour field (about 336k HSV
// conversions, repeated on every drag move; aim: under 4 ms), the hue strip beside it and one channel ramp.

#include <benchmark/benchmark.h>

#include <memory>

#include "controller/memory_params.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/widgets/colour/colour_gradients.h"
#include "ui/widgets/colour/rgba_slider.h"

namespace {

// Times repaints of single colour widgets into an off-screen picture held in memory. Each
// benchmark builds a fresh scene, creates one widget under its root window and passes that widget
// to DrawWindow on every iteration. ClobberMemory follows each repaint, so the compiler must treat
// the pixels as written. The member order matters: the root window is built from the fixture's
// frame, so the fixture comes first and is destroyed last.
struct Scene {
    UI::Testing::FrameFixture fixture{{0, 399, 0, 299}};
    UI::Window root{fixture.frame.get(), nullptr, "root"};
    UI::OffscreenMemoryDrawContext picture{"bench"};
    Scene() {
        root.SetGeometry(0, 0, 400, 300);
        picture.SetSize({400, 300}, 2.0f);
        // The bounds are inclusive: 0 to 399 spans the 400 units of width.
        picture.SetClipRect({0, 399, 0, 299});
    }
};

void BM_ColourFieldRepaint(benchmark::State& state) {
    Scene scene;
    auto* field = new UI::ColorPickerGradient2D(scene.fixture.frame.get(), &scene.root, "field");
    // At scale 2 the 290 units become 580 pixels a side, 580 x 580 = 336,400 in all.
    field->SetGeometry(5, 5, 290, 290);
    field->axis = static_cast<int>(state.range(0));
    field->fixedComponent = 0.6;
    int step = 0;
    for (auto _ : state) {
        // Both coordinates wrap inside the field: step 42 gives x = 42 and y = 294 % 290 = 4.
        // Successive steps never give the same position.
        field->SetMarkerPosition({step % 290, (step * 7) % 290}, true);  // a drag move
        ++step;
        UI::DrawWindow(scene.picture, field);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ColourFieldRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HueStripRepaint(benchmark::State& state) {
    Scene scene;
    auto* strip = new UI::ColorPickerGradient1D(scene.fixture.frame.get(), &scene.root, "strip");
    strip->SetGeometry(299, 5, 15, 290);
    for (auto _ : state) {
        UI::DrawWindow(scene.picture, strip);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HueStripRepaint)->Unit(benchmark::kMicrosecond);

void BM_AlphaRampRepaint(benchmark::State& state) {
    Scene scene;
    auto* ramp = new UI::RGBASlider(scene.fixture.frame.get(), &scene.root, "ramp", 3);
    ramp->SetGeometry(30, 72, 220, 25);
    ramp->displayColour = 0x803080C0u;
    for (auto _ : state) {
        UI::DrawWindow(scene.picture, ramp);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AlphaRampRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
